/*
 * Builds the borderless month and year picker and sets how it closes. Confirming sets DlgResult to
 * 1. Every other way out goes through reject, which sets it to 0. showEvent clears DlgResult again
 * and centres the box, so an answer from an earlier showing never carries over.
 */
#include "SelectMonth.h"

#include "ui_SelectMonth.h"

#include "Clock.h"
#include "General.h"
#include "KeyPreview.h"
#include "MsgKinds.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>

TSelectMonthFrm::TSelectMonthFrm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), ui(std::make_unique<Ui::TSelectMonthFrm>())
{
    ui->setupUi(this);
    setFixedSize(350, 135);

    // The first four characters of the Persian date are its year.
    const int year = GregorianToPersian(Clock::now()).left(4).toInt();
    ui->spYear->setRange(year - 10, year);
    ui->spYear->setValue(year);
    // The year changes only through the spin buttons (and their arrow keys):
    // nothing can be typed, pasted or dropped into it.
    if (auto *edit = ui->spYear->findChild<QLineEdit *>()) {
        edit->setReadOnly(true);
        edit->setContextMenuPolicy(Qt::NoContextMenu);
        edit->setAcceptDrops(false);
    }

    connect(ui->OKBtn, &QPushButton::clicked, this, &TSelectMonthFrm::confirm);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &TSelectMonthFrm::cancel);
    // Escape cancels; any other key is passed on unhandled.
    new TKeyPreview(this, [this](QKeyEvent *key) {
        if (key->key() != Qt::Key_Escape)
            return false;
        cancel();
        return true;
    });
}

TSelectMonthFrm::~TSelectMonthFrm() = default;

QSpinBox *TSelectMonthFrm::spYear() const { return ui->spYear; }
QComboBox *TSelectMonthFrm::cbMonth() const { return ui->cbMonth; }

void TSelectMonthFrm::showEvent(QShowEvent *event)
{
    DlgResult = 0;
    // Before the box is first shown it may have no screen yet, so the primary screen stands in.
    if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    QDialog::showEvent(event);
}

void TSelectMonthFrm::confirm()
{
    // Index 0 of the month list counts as no month chosen. The check applies only while the list
    // is enabled.
    if (ui->cbMonth->isEnabled() && ui->cbMonth->currentIndex() == 0) {
        ShowMsg(QStringLiteral("لطفا ًماه مورد نظر را انتخاب نمایید."), MsgOkOnly, IconStop);
        DlgResult = 0; // the message's answer is not the picker's
        ui->cbMonth->setFocus();
        return;
    }
    DlgResult = 1;
    accept();
}

void TSelectMonthFrm::cancel()
{
    reject();
}

// QDialog also rejects on Escape and on closing, so overriding reject gives every such close the
// answer 0.
void TSelectMonthFrm::reject()
{
    DlgResult = 0;
    QDialog::reject();
}
