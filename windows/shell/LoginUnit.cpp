#include "LoginUnit.h"
#include "ui_LoginUnit.h"

#include "shared/Application.h"
#include "Clock.h"
#include "General.h"
#include "MsgKinds.h"
#include "UnitEthernetAddress.h"
#include "UnitSecurity.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QWindow>

TLoginFrm *LoginFrm = nullptr;

namespace {

const QString EnterUserIdText = QStringLiteral("شناسه کاربری را وارد نمایید.");
const QString EnterPasswordText = QStringLiteral("کلمه رمز را وارد نمایید.");
const QString NoServerText = QStringLiteral("خطا در برقراری ارتباط با سرور. لطفاً ارتباطات شبكه را چك نمایید.");
const QString WrongCredentialsText = QStringLiteral("كلمه رمز و یا شناسه كاربری صحیح نمی باشد.");
const QString DateMismatchText = QStringLiteral("توجه: تاریخ دستگاه شما با تاریخ روز مغایرت دارد. لطفاْ آنرا اصلاح نمایید.");
const QString ServerPromptTitle = QStringLiteral(":Server Name/IP");

// True when the server's day is later than the workstation's day plus one.
bool serverDateAhead(const QString &serverPersianDate)
{
    if (serverPersianDate.isEmpty())
        return false;
    QDateTime server;
    try {
        server = PersianToGregorian(serverPersianDate);
    } catch (const std::exception &) {
        return false; // an unreadable server date is no date
    }
    return server.isValid() && server.date() > Clock::today().addDays(1);
}

// A light cross that shows on the dark top of the background picture.
QIcon closeIcon()
{
    QPixmap cross(20, 20);
    cross.fill(Qt::transparent);
    QPainter painter(&cross);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(4, 4, 16, 16);
    painter.drawLine(16, 4, 4, 16);
    return QIcon(cross);
}

} // namespace

TLoginFrm::TLoginFrm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), ui(new Ui::TLoginFrm)
{
    InitWindowResources();
    ui->setupUi(this);
    setModal(true);
    ui->CancelBtn->setIcon(closeIcon());
    ui->CancelBtn->setIconSize(QSize(10, 10));

    // The outline: a rectangle with rounded corners (25 × 25 corner ellipse).
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0, 0, width(), height()), 12.5, 12.5);
    setMask(QRegion(outline.toFillPolygon().toPolygon()));

    connect(ui->OKBtn, &QPushButton::clicked, this, &TLoginFrm::OKBtnClick);
    connect(ui->CancelBtn, &QToolButton::clicked, this, &TLoginFrm::CancelBtnClick);
    ui->EditUserID->installEventFilter(this);
    ui->EditPassword->installEventFilter(this);
    ui->Image1->installEventFilter(this);
}

TLoginFrm::~TLoginFrm()
{
    if (LoginFrm == this)
        LoginFrm = nullptr;
}

int TLoginFrm::ConfirmExit()
{
    m_exitCheck = true;
    exec();
    m_exitCheck = false;
    return DlgResult;
}

void TLoginFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TLoginFrm::FormShow()
{
    m_escapePressed = false;
    try {
        setControlsEnabled(true);
        ui->EditUserID->setText(DecryptText(ReadRegString(QStringLiteral("UserID"))));
        ui->EditPassword->clear();
        DlgResult = 0;
        if (ui->EditUserID->text().isEmpty())
            ui->EditUserID->setFocus();
        else
            ui->EditPassword->setFocus();
        SetKeyboardLayout(2);
    } catch (...) {
        NormalCursor();
        throw;
    }
    NormalCursor();
}

void TLoginFrm::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        FormHide();
}

void TLoginFrm::FormHide()
{
    // Also after a failed or cancelled attempt: the id is offered next time.
    if (!ui->EditUserID->text().isEmpty())
        WriteRegString(QStringLiteral("UserID"), EncryptText(ui->EditUserID->text()));
}

void TLoginFrm::setControlsEnabled(bool enabled)
{
    for (QWidget *w : {static_cast<QWidget *>(ui->OKBtn), static_cast<QWidget *>(ui->CancelBtn),
                       static_cast<QWidget *>(ui->EditUserID), static_cast<QWidget *>(ui->EditPassword)})
        w->setEnabled(enabled);
}

void TLoginFrm::rejectEntry(const QString &message)
{
    ShowMsg(message, MsgOkOnly, IconStop);
    ui->EditPassword->clear();
    ui->EditPassword->setFocus();
    DlgResult = 0;
}

void TLoginFrm::OKBtnClick()
{
    if (ui->EditUserID->text().isEmpty()) {
        ShowMsg(EnterUserIdText, MsgOkOnly, IconStop);
        DlgResult = 0;
        return;
    }
    if (ui->EditPassword->text().isEmpty()) {
        ShowMsg(EnterPasswordText, MsgOkOnly, IconStop);
        DlgResult = 0;
        return;
    }

    if (!SysParams) {
        SysParams = new TSysParams;
        if (SysParams->ErrHandler.ErrType > 0) {
            const QString error = SysParams->ErrHandler.ErrMsg;
            delete SysParams;
            SysParams = nullptr; // the next attempt creates it anew
            ShowMsg(error, MsgOkOnly, IconStop);
            const QString server = InputBox(ServerPromptTitle, GetLocalIPAddress(), etFree);
            if (!server.isEmpty())
                WriteRegString(QStringLiteral("ServerName"), server);
            DlgResult = 0;
            return;
        }
    }
    // A database of another version would fail later, call by call.
    if (!m_exitCheck) {
        if (const QString mismatch = SysParams->SchemaMismatch(); !mismatch.isEmpty()) {
            rejectEntry(mismatch);
            return;
        }
    }
    SysParams->CurrentMachine.IPAddr = GetLocalIPAddress();
    SysParams->CurrentMachine.EthernetAddress = GetEthernetAddress();

    if (!CurUser)
        CreateCurrentUser();

    // The exit password is checked on an account object of its own.
    TUsers exitCheck;
    TUsers *account = m_exitCheck ? &exitCheck : CurUser;
    int r = account->Validate(ui->EditUserID->text(), ui->EditPassword->text(), !m_exitCheck);
    if (m_exitCheck && r == 1 && exitCheck.Pid != CurUser->Pid)
        r = 0; // another account's password does not close this user's session

    if (r == -1) {
        rejectEntry(NoServerText);
    } else if (r == 0) {
        rejectEntry(WrongCredentialsText);
    } else if (r == 1) {
        setControlsEnabled(false);
        SysParams->Load(); // a row that cannot be read leaves the defaults
        if (serverDateAhead(SysParams->CurDate))
            ShowMsg(DateMismatchText, MsgOkOnly, IconError);
        DlgResult = 1;
        accept();
    }
}

void TLoginFrm::CancelBtnClick()
{
    reject();
}

bool TLoginFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (enter && watched == ui->EditUserID) {
            ui->EditPassword->setFocus();
            return true;
        }
        if (enter && watched == ui->EditPassword) {
            OKBtnClick();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonPress && watched == ui->Image1) {
        // The window has no frame: pressing on the picture moves it.
        if (QWindow *window = windowHandle())
            window->startSystemMove();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TLoginFrm::keyPressEvent(QKeyEvent *event)
{
    // Esc closes on release, as the close button does; Enter alone does nothing.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_escapePressed = event->key() == Qt::Key_Escape;
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TLoginFrm::keyReleaseEvent(QKeyEvent *event)
{
    // Only an Esc pressed here: the release of the Esc that dismissed a
    // message box must not close the window behind it.
    if (event->key() == Qt::Key_Escape && !event->isAutoRepeat() && m_escapePressed) {
        m_escapePressed = false;
        CancelBtnClick();
        return;
    }
    QDialog::keyReleaseEvent(event);
}
