#include "SelectBackupPath.h"
#include "ui_SelectBackupPath.h"

#include "General.h"
#include "MsgKinds.h"
#include "UnitSysParams.h"

#include <QShowEvent>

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

void TSelectBackupPathFrm::OKBtnClick()
{
    const QString path = ui->EdtBackupPath->text();
    if (path.isEmpty()) {
        ShowMsg(EmptyPathText, MsgOkOnly, IconStop);
        ui->EdtBackupPath->setFocus();
        return;
    }
    // The server refuses a folder outside its permitted root, of other than
    // plain characters, or longer than the procedure takes; the path is
    // never cut and never reaches a shell here.
    BusyCursor();
    bool refused = false;
    const bool done = SysParams && SysParams->Backup(path, &refused);
    WriteRegString(BackupPathName, path);
    const QString root = !done && refused ? SysParams->BackupRoot() : QString();
    NormalCursor();
    if (!done) {
        // A refused folder is answered with the one the server accepts.
        ShowMsg(root.isEmpty() ? FailedText : FailedText + u'\n' + RefusedText.arg(root), MsgOkOnly, IconError);
        ui->EdtBackupPath->setFocus();
        return;
    }
    ShowMsg(DoneText, MsgOkOnly, IconInformation);
    accept();
}

void TSelectBackupPathFrm::CancelBtnClick()
{
    reject();
}
