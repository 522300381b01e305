#include "SelectBackupPath.h"
#include "ui_SelectBackupPath.h"

#include "General.h"
#include "MsgKinds.h"
#include "UnitSysParams.h"

#include <QProgressBar>
#include <QShowEvent>
#include <QThread>

#include <memory>

namespace {

const QString BackupPathName = QStringLiteral("BackupPath");

} // namespace

const QString TSelectBackupPathFrm::EmptyPathText = QStringLiteral("مسیر فایل پشتیبان را مشخص نمایید.");
const QString TSelectBackupPathFrm::DoneText = QStringLiteral("ایجاد فایل پشتیبان تمام شد.");
const QString TSelectBackupPathFrm::FailedText = QStringLiteral("اشكال در ایجاد فایل پشتیبان.");
const QString TSelectBackupPathFrm::RefusedText =
    QStringLiteral("سرور فایل پشتیبان را تنها در این پوشه یا زیرپوشه‌های آن (با حروف لاتین) ایجاد میکند:\n%1");

TSelectBackupPathFrm::TSelectBackupPathFrm(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TSelectBackupPathFrm>())
{
    ui->setupUi(this);
    ui->EdtBackupPath->setText(ReadRegString(BackupPathName));
    connect(ui->OKBtn, &QPushButton::clicked, this, &TSelectBackupPathFrm::OKBtnClick);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &TSelectBackupPathFrm::CancelBtnClick);
    ui->BackupBusy->setRange(0, 0); // no measure of a dump's progress: a busy bar
    setWorking(false);
}

TSelectBackupPathFrm::~TSelectBackupPathFrm() = default;

void TSelectBackupPathFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    AdvFormStyler1.CopyFrom(AppStyler());
    ui->EdtBackupPath->setFocus();
    SetKeyboardLayout(2);
}

struct TSelectBackupPathFrm::Outcome
{
    bool done = false;
    QString root; // the permitted root, when the folder was refused
};

void TSelectBackupPathFrm::OKBtnClick()
{
    if (m_working)
        return;
    const QString path = ui->EdtBackupPath->text();
    if (path.isEmpty()) {
        ShowMsg(EmptyPathText, MsgOkOnly, IconStop);
        ui->EdtBackupPath->setFocus();
        return;
    }
    WriteRegString(BackupPathName, path);
    // The server refuses a folder outside its permitted root, of other than
    // plain characters, or longer than the procedure takes; the path is
    // never cut and never reaches a shell here.
    auto outcome = std::make_shared<Outcome>();
    const bool signedIn = SysParams != nullptr;
    QThread *worker = QThread::create([path, outcome, signedIn] {
        bool refused = false;
        outcome->done = signedIn && TSysParams::Backup(path, &refused);
        if (!outcome->done && refused)
            outcome->root = TSysParams::BackupRoot();
    });
    worker->setObjectName(QStringLiteral("BackupWorker"));
    // The thread outlives a window closed with the program; it ends with the dump.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    connect(worker, &QThread::finished, this, [this, outcome] { backupEnded(*outcome); });
    setWorking(true);
    worker->start();
}

void TSelectBackupPathFrm::backupEnded(const Outcome &outcome)
{
    setWorking(false);
    if (!outcome.done) {
        // A refused folder is answered with the one the server accepts.
        ShowMsg(outcome.root.isEmpty() ? FailedText : FailedText + u'\n' + RefusedText.arg(outcome.root), MsgOkOnly,
                IconError);
        ui->EdtBackupPath->setFocus();
        return;
    }
    ShowMsg(DoneText, MsgOkOnly, IconInformation);
    accept();
}

void TSelectBackupPathFrm::setWorking(bool working)
{
    m_working = working;
    ui->BackupBusy->setVisible(working);
    ui->LblWorking->setVisible(working);
    ui->EdtBackupPath->setReadOnly(working);
    ui->OKBtn->setEnabled(!working);
    ui->CancelBtn->setEnabled(!working);
    if (working)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void TSelectBackupPathFrm::CancelBtnClick()
{
    reject();
}

// Neither the close box nor Esc leaves a backup unreported.
void TSelectBackupPathFrm::reject()
{
    if (!m_working)
        QDialog::reject();
}
