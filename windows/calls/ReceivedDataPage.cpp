/*
 * Shows the CallLog column of a StoredProc in a list widget, one item per record, with the newest
 * (last) line selected. A pop-up menu on the list offers Copy (the default entry), then the stop
 * and start reading actions. Copy runs CopyMenuItemClick, which goes through the EditClipboard
 * edit. The stop and start actions get no handler here and are reached through their accessors.
 * setStaleNotice shows or hides a notice label.
 */
#include "ReceivedDataPage.h"

#include "StoredProc.h"
#include "ui_ReceivedDataPage.h"

#include <QMenu>

ReceivedDataPage::ReceivedDataPage(QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::ReceivedDataPage>())
{
    ui->setupUi(this);
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("AdvPopupMenu2"));
    m_menu->addAction(ui->CopyMenuItem);
    m_menu->setDefaultAction(ui->CopyMenuItem);
    m_menu->addSeparator();
    m_menu->addAction(ui->StopReadDataAction);
    m_menu->addAction(ui->StartReadDataAction);
    // The signal gives the point in viewport coordinates, so it is mapped through the viewport,
    // not the list itself, before the menu pops up.
    connect(ui->lbDeviceData, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        m_menu->popup(ui->lbDeviceData->viewport()->mapToGlobal(at));
    });
    connect(ui->CopyMenuItem, &QAction::triggered, this, &ReceivedDataPage::CopyMenuItemClick);
}

ReceivedDataPage::~ReceivedDataPage() = default;

QAction *ReceivedDataPage::StopReadDataAction() const { return ui->StopReadDataAction; }
QAction *ReceivedDataPage::StartReadDataAction() const { return ui->StartReadDataAction; }

void ReceivedDataPage::LoadDeviceLog(std::unique_ptr<StoredProc> lines)
{
    const int column = lines->fieldIndex(QStringLiteral("CallLog"));
    // The check comes before the list is cleared, so a throw leaves the shown lines in place. A
    // set that is not open skips the check even without the column.
    if (column < 0 && lines->isOpen())
        throw std::runtime_error("the received-data list has no column CallLog");
    QStringList texts;
    texts.reserve(lines->recordCount());
    for (int r = 0; r < lines->recordCount(); ++r)
        texts << lines->text(r, column);
    QListWidget *list = ui->lbDeviceData;
    // Painting is switched off while clearing and refilling, so the widget repaints once instead
    // of once per added item.
    list->setUpdatesEnabled(false);
    list->clear();
    list->addItems(texts);
    list->setUpdatesEnabled(true);
    // An empty list keeps no current row. Otherwise the last line, the newest, is selected and
    // scrolled into view.
    if (list->count() > 0) {
        list->setCurrentRow(list->count() - 1);
        list->scrollToBottom();
    }
}

void ReceivedDataPage::CopyMenuItemClick()
{
    const QListWidgetItem *item = ui->lbDeviceData->currentItem();
    if (!item)
        return; // an empty list: nothing to copy
    ui->EditClipboard->setText(item->text());
    // QLineEdit::copy copies only the selected text, so the whole text is selected first.
    ui->EditClipboard->selectAll();
    ui->EditClipboard->copy();
}

void ReceivedDataPage::setStaleNotice(const QString &text)
{
    ui->LbLogsStale->setText(text);
    // An empty text hides the label rather than showing a blank one.
    ui->LbLogsStale->setVisible(!text.isEmpty());
}
