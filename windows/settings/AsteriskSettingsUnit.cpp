/*
 * Edits the Asterisk server connection settings kept in one row that TAsteriskSysParam reads and
 * writes through ConnStr[0]. Each programmatic show restyles the dialog, resets DlgResult, loads
 * the row with both passwords decrypted, and enables OK only for a user with modify or write
 * rights on system management. OK checks that right again, then validates lengths and ports and
 * encrypts the passwords. It writes the row under a busy cursor, logs the change and accepts with
 * DlgResult 1, while Cancel rejects with 0. The event filter makes Page Up and Page Down on the
 * reload spin box jump by an hour.
 */
#include "AsteriskSettingsUnit.h"
#include "ui_AsteriskSettingsUnit.h"

#include "General.h"
#include "MsgKinds.h"
#include "UnitAsterisk.h"
#include "UnitRelatedDBs.h"
#include "UnitSecurity.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QShowEvent>

namespace {

// Window and action codes passed to SysParams->Logging after a successful save.
constexpr int SettingsWindowCode = 115;
constexpr int ChangeAction = 4;
const QString ChangedLogText = QStringLiteral("تغییر در تنظیمات ارتباط با سرور Asterisk.");
// Sizes of the stored row: plain texts, and the protected passwords (30
// characters of password make 80 of protected text).
constexpr int AddressSize = 15;
constexpr int NameSize = 50;
constexpr int ProtectedSize = 80;
// The limit quoted in the message, while the check itself measures the protected text against
// ProtectedSize.
constexpr int PasswordChars = 30;
// The spin box steps by 10; a page is an hour.
constexpr int PageSteps = 6;

// Strips colons and the right-to-left mark from a label and trims it for use in messages, so a
// label reading "Port:" gives "Port".
QString fieldName(const QLabel *label)
{
    QString text = label->text();
    return text.remove(u':').remove(QChar(0x200F)).trimmed();
}

bool mayChangeSettings()
{
    // With no current user the right is refused.
    return CurUser && (CurUser->UserUtils.SystemManagement.pModify || CurUser->UserUtils.SystemManagement.pWrite);
}

// Restores the normal cursor when the scope ends, even if the work inside it throws.
struct BusyScope
{
    BusyScope() { BusyCursor(); }
    ~BusyScope() { NormalCursor(); }
};

} // namespace

const QString TAsteriskSettingsFrm::SaveFailedText = QStringLiteral("خطا در ثبت اطلاعات.");
const QString TAsteriskSettingsFrm::BadPortText = QStringLiteral("مقدار «%1» باید عددی از 1 تا 65535 باشد.");
const QString TAsteriskSettingsFrm::TooLongText = QStringLiteral("مقدار «%1» حداکثر %2 کاراکتر می‌تواند باشد.");

TAsteriskSettingsFrm::TAsteriskSettingsFrm(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TAsteriskSettingsFrm>())
{
    ui->setupUi(this);
    // A label that begins with Latin letters would be laid out left to right.
    ui->LblIPAddress->setText(QChar(0x200F) + ui->LblIPAddress->text());
    // The validator only limits the port fields to at most five digits. An empty field or a value
    // such as 70000 passes here and is refused by checkFields.
    const QRegularExpression digits(QStringLiteral("[0-9]{0,5}"));
    ui->EdtServicePort->setValidator(new QRegularExpressionValidator(digits, ui->EdtServicePort));
    ui->EdtMySQLPort->setValidator(new QRegularExpressionValidator(digits, ui->EdtMySQLPort));
    ui->SpnReloadPeriod->installEventFilter(this);
    connect(ui->OKBtn, &QPushButton::clicked, this, &TAsteriskSettingsFrm::OKBtnClick);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &TAsteriskSettingsFrm::CancelBtnClick);
}

TAsteriskSettingsFrm::~TAsteriskSettingsFrm() = default;

void TAsteriskSettingsFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    AdvFormStyler1.CopyFrom(AppStyler());
    // Reset on every show, so closing without OK reports 0 even after an earlier successful save.
    DlgResult = 0;
    LoadParams();
    ui->OKBtn->setEnabled(mayChangeSettings());
    SetKeyboardLayout(2);
}

bool TAsteriskSettingsFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->SpnReloadPeriod && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            // Six steps of ten move the period by sixty. Returning true consumes the key, so the
            // spin box's own page step does not also apply.
            ui->SpnReloadPeriod->stepBy(key == Qt::Key_PageUp ? PageSteps : -PageSteps);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TAsteriskSettingsFrm::LoadParams()
{
    // When the row cannot be read the fields keep what they show.
    TAsteriskSysParam params(ConnStr[0]);
    if (!params.Load())
        return;
    ui->EdtIPAddress->setText(params.IPAddress);
    ui->EdtUserName->setText(params.UserName);
    ui->EdtUserPass->setText(DecryptText(params.UserPass));
    ui->EdtServicePort->setText(QString::number(params.ServicePort));
    ui->SpnReloadPeriod->setValue(params.ReloadPeriod);
    ui->EdtMySQLUser->setText(params.MySQLUser);
    ui->EdtMySQLPass->setText(DecryptText(params.MySQLPass));
    ui->EdtMySQLPort->setText(QString::number(params.MySQLPort));
    ui->EdtVoiceRootPath->setText(params.VoiceRootPath);
}

bool TAsteriskSettingsFrm::checkFields()
{
    // Shows the message, puts focus on the offending field and returns false, so each check can
    // return its result directly.
    const auto refuse = [](QLineEdit *edit, const QString &text) {
        ShowMsg(text, MsgOkOnly, IconStop);
        edit->setFocus();
        return false;
    };
    const struct
    {
        QLineEdit *edit;
        QLabel *label;
        int size;
    } texts[] = {{ui->EdtIPAddress, ui->LblIPAddress, AddressSize},
                 {ui->EdtUserName, ui->LblUserName, NameSize},
                 {ui->EdtMySQLUser, ui->LblMySQLUser, NameSize},
                 {ui->EdtVoiceRootPath, ui->LblVoiceRootPath, NameSize}};
    // Checks the trimmed text, since that is what OKBtnClick stores. The first field that fails
    // stops the check.
    for (const auto &t : texts)
        if (t.edit->text().trimmed().size() > t.size)
            return refuse(t.edit, TooLongText.arg(fieldName(t.label)).arg(t.size));
    for (const auto &[edit, label] : {std::pair{ui->EdtUserPass, ui->LblUserPass}, std::pair{ui->EdtMySQLPass, ui->LblMySQLPass}})
        if (EncryptText(edit->text()).size() > ProtectedSize)
            return refuse(edit, TooLongText.arg(fieldName(label)).arg(PasswordChars));
    for (const auto &[edit, label] : {std::pair{ui->EdtServicePort, ui->LblServicePort}, std::pair{ui->EdtMySQLPort, ui->LblMySQLPort}}) {
        bool ok = false;
        // toInt fails on an empty field, so ok is false and the field is refused. A port of 0 is
        // refused, and 65535 is accepted.
        const int port = edit->text().toInt(&ok);
        if (!ok || port < 1 || port > 65535)
            return refuse(edit, BadPortText.arg(fieldName(label)));
    }
    return true;
}

void TAsteriskSettingsFrm::OKBtnClick()
{
    // The right is checked again because the button's enabled state is only set when the dialog is
    // shown.
    if (!mayChangeSettings() || !checkFields())
        return;
    TAsteriskSysParam params(ConnStr[0]);
    params.IPAddress = ui->EdtIPAddress->text().trimmed();
    params.UserName = ui->EdtUserName->text().trimmed();
    // Passwords are encrypted as typed and, unlike the other texts, are not trimmed.
    params.UserPass = EncryptText(ui->EdtUserPass->text());
    params.ServicePort = ui->EdtServicePort->text().toInt();
    params.ReloadPeriod = ui->SpnReloadPeriod->value();
    params.MySQLUser = ui->EdtMySQLUser->text().trimmed();
    params.MySQLPass = EncryptText(ui->EdtMySQLPass->text());
    params.MySQLPort = ui->EdtMySQLPort->text().toInt();
    params.VoiceRootPath = ui->EdtVoiceRootPath->text().trimmed();
    bool stored = false;
    {
        BusyScope busy;
        // The block ends before the error message, so the normal cursor is back while the message
        // is shown.
        stored = params.Update();
    }
    if (!stored) {
        ShowMsg(SaveFailedText, MsgOkOnly, IconError);
        return;
    }
    // No log entry is written when SysParams is null, and user id 0 is logged when there is no
    // current user.
    if (SysParams)
        SysParams->Logging(CurUser ? CurUser->Pid : 0, SettingsWindowCode, ChangeAction, ChangedLogText);
    // DlgResult becomes 1 only after the row was stored.
    DlgResult = 1;
    accept();
}

void TAsteriskSettingsFrm::CancelBtnClick()
{
    DlgResult = 0;
    reject();
}
