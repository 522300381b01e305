/*
 * Builds the one-line input dialog. Its edit follows EntryType through a filter, and its OK and
 * Cancel set the shared DlgResult that InputBox reads.
 */
#include "EntryDlgBox.h"

#include "EditFilter.h"
#include "General.h"
#include "KeyPreview.h"

#include <QIcon>

TEntryDlgBoxFrm *EntryDlgBoxFrm = nullptr;

TEntryDlgBoxFrm::TEntryDlgBoxFrm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , ui(std::make_unique<Ui::TEntryDlgBoxFrm>())
{
    ui->setupUi(this);
    setFixedSize(size());
    ui->OKBtn->setIcon(QIcon::fromTheme(QStringLiteral("dialog-ok-apply")));
    ui->CancelBtn->setIcon(QIcon::fromTheme(QStringLiteral("dialog-cancel")));
    connect(ui->OKBtn, &QPushButton::clicked, this, &TEntryDlgBoxFrm::confirm);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &TEntryDlgBoxFrm::cancel);
    // The kind is read at each key, so an EntryType set after construction still applies.
    TEditFilter::install(ui->EditBox, [this] { return int(EntryType); });
    // Enter and Esc belong to the window and never reach the edit.
    TKeyPreview::confirmCancel(
        this, [this] { confirm(); }, [this] { cancel(); });
}

void TEntryDlgBoxFrm::showEvent(QShowEvent *event)
{
    // DlgResult is reset at every show, so any close other than OK leaves it at 0.
    DlgResult = 0;
    ui->EditBox->setFocus();
    QDialog::showEvent(event);
}

void TEntryDlgBoxFrm::confirm()
{
    DlgResult = 1;
    accept();
}

void TEntryDlgBoxFrm::cancel()
{
    DlgResult = 0;
    reject();
}
