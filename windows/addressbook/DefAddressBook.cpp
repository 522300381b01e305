/*
 * Shows one address-book entry and lets the user add a new one or edit the one shown.
 * `FillEditBoxes` loads an entry by key into the fields. `NewEntry` and `EditEntry` set `DataMode`
 * and unlock the fields. `OKBtnClick` then inserts or updates, logs the change, sets `DlgResult`
 * to 1 and closes. Cancel locks the fields, resets both values and closes, and the dialog deletes
 * itself on close. An expander button shows or hides the extra fields and resizes the window to
 * match.
 */
#include "DefAddressBook.h"

#include "General.h"
#include "MsgKinds.h"
#include "UnitAddressBook.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"
#include "ui_DefAddressBook.h"

#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QTextCursor>
#include <QTextDocument>
#include <QStyleOption>
#include <QToolButton>

namespace {
constexpr int ClosedHeight = 275;
constexpr int OpenHeight = 375;
// Longer memo text is cut back to this many characters.
constexpr int DescriptionLength = 500; // what the database keeps of the description

// The expander's arrow, drawn by the style into an icon. A tool button draws
// its own arrow at the left edge in either direction, over the end of a
// right-to-left caption; an icon goes on the reading side, beside it.
QIcon expanderArrow(QToolButton *button, bool open)
{
    const QSize size = button->iconSize();
    const qreal ratio = button->devicePixelRatioF();
    // The pixmap is made in device pixels: an icon size of 16×16 at ratio 2 gives a 32×32 pixmap,
    // so the arrow stays sharp.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QStyleOption option;
    option.initFrom(button);
    option.rect = QRect(QPoint(), size);
    // The state is forced to enabled so the arrow is never drawn greyed out.
    option.state |= QStyle::State_Enabled;
    button->style()->drawPrimitive(open ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown, &option,
                                   &painter, button);
    return QIcon(pixmap);
}
} // namespace

TDefAddressBookFrm::TDefAddressBookFrm(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TDefAddressBookFrm>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);

    // Mobile numbers take digits only, typed or pasted.
    auto *digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    for (QLineEdit *e : {ui->MobilePhoneEdit, ui->MobilePhone2Edit, ui->MobilePhone3Edit})
        e->setValidator(digits);
    // The memo has no length of its own: it takes what the database keeps.
    connect(ui->DescriptionMemo, &QPlainTextEdit::textChanged, this, [memo = ui->DescriptionMemo] {
        // Pasting 510 characters leaves 500: the cursor selects from position 500 to the end and
        // removes it. The removal fires `textChanged` again, and this check then returns.
        if (memo->toPlainText().size() <= DescriptionLength)
            return;
        QTextCursor cut(memo->document());
        cut.setPosition(DescriptionLength);
        cut.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cut.removeSelectedText();
    });
    // The e-mail address is typed in lower case.
    connect(ui->EmailEdit, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString lower = text.toLower();
        if (lower != text) {
            // `setText` moves the cursor to the end, so the typing position is saved and put back.
            const int pos = ui->EmailEdit->cursorPosition();
            ui->EmailEdit->setText(lower);
            ui->EmailEdit->setCursorPosition(pos);
        }
    });
    // The filter on each line edit handles Enter and the e-mail field's focus changes. The memo
    // gets no filter, so Enter there still starts a new line.
    for (QLineEdit *e : edits())
        e->installEventFilter(this);

    ui->ExpanderBtn->setIcon(expanderArrow(ui->ExpanderBtn, false));
    connect(ui->ExpanderBtn, &QToolButton::toggled, this, &TDefAddressBookFrm::SetExpanded);
    connect(ui->OKBtn, &QPushButton::clicked, this, &TDefAddressBookFrm::OKBtnClick);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &TDefAddressBookFrm::CancelBtnClick);
    connect(ui->NewAction, &QAction::triggered, this, &TDefAddressBookFrm::NewEntry);
    connect(ui->EditAction, &QAction::triggered, this, &TDefAddressBookFrm::EditEntry);
    SetEditMode(false);
}

TDefAddressBookFrm::~TDefAddressBookFrm() = default;

QList<QLineEdit *> TDefAddressBookFrm::edits() const
{
    return {ui->FirstNameEdit, ui->LastNameEdit, ui->CompanyNameEdit, ui->EmailEdit, ui->MobilePhoneEdit,
            ui->BusinessTelEdit, ui->BusinessFaxEdit, ui->HomeTelEdit, ui->BusinessAddressEdit,
            ui->HomeAddressEdit, ui->MobilePhone2Edit, ui->MobilePhone3Edit, ui->BusinessTel2Edit,
            ui->BusinessTel3Edit, ui->BusinessTel4Edit, ui->BusinessTel5Edit, ui->HomeTel2Edit, ui->HomeTel3Edit};
}

bool TDefAddressBookFrm::expanded() const
{
    return ui->ExpanderBtn->isChecked();
}

void TDefAddressBookFrm::SetExpanded(bool open)
{
    {
        // The blocker stops `toggled` from calling this method again when it is called directly.
        const QSignalBlocker block(ui->ExpanderBtn);
        ui->ExpanderBtn->setChecked(open);
    }
    ui->ExpanderBtn->setIcon(expanderArrow(ui->ExpanderBtn, open));
    ui->AdvPanelMore->setVisible(open);
    // The height never drops below the minimum size hint, so the fields are not clipped when the
    // layout needs more than the fixed height.
    resize(width(), std::max(open ? OpenHeight : ClosedHeight, minimumSizeHint().height()));
}

void TDefAddressBookFrm::SetEditMode(bool editing)
{
    ui->OKBtn->setEnabled(editing);
    ui->CancelBtn->setEnabled(editing);
    for (QLineEdit *e : edits())
        e->setReadOnly(!editing);
    ui->DescriptionMemo->setReadOnly(!editing);
}

void TDefAddressBookFrm::ClearEdits()
{
    for (QLineEdit *e : edits())
        e->clear();
    ui->DescriptionMemo->clear();
}

void TDefAddressBookFrm::NewEntry()
{
    // `OKBtnClick` inserts only for `DataMode` 2; any other value updates `AddressBookID`.
    DataMode = 2;
    SetEditMode(true);
    // Clearing after unlocking gives an empty editable form.
    ClearEdits();
}

void TDefAddressBookFrm::EditEntry()
{
    DataMode = 1;
    SetEditMode(true);
}

void TDefAddressBookFrm::FillEditBoxes(int _ID)
{
    TAddressBook a;
    a.TblKey = _ID;
    // When loading fails, the key is reset to 0 and the fields keep what they held.
    if (!a.Load()) {
        AddressBookID = 0;
        return;
    }
    ui->FirstNameEdit->setText(a.FirstName);
    ui->LastNameEdit->setText(a.LastName);
    ui->CompanyNameEdit->setText(a.CompanyName);
    ui->EmailEdit->setText(a.Email);
    ui->MobilePhoneEdit->setText(a.MobilePhone);
    ui->BusinessTelEdit->setText(a.BusinessTel);
    ui->BusinessFaxEdit->setText(a.BusinessFax);
    ui->HomeTelEdit->setText(a.HomeTel);
    ui->BusinessAddressEdit->setText(a.BusinessAddress);
    ui->HomeAddressEdit->setText(a.HomeAddress);
    ui->DescriptionMemo->setPlainText(a.Description);
    ui->MobilePhone2Edit->setText(a.MobilePhone2);
    ui->MobilePhone3Edit->setText(a.MobilePhone3);
    ui->BusinessTel2Edit->setText(a.BusinessTel2);
    ui->BusinessTel3Edit->setText(a.BusinessTel3);
    ui->BusinessTel4Edit->setText(a.BusinessTel4);
    ui->BusinessTel5Edit->setText(a.BusinessTel5);
    ui->HomeTel2Edit->setText(a.HomeTel2);
    ui->HomeTel3Edit->setText(a.HomeTel3);
    AddressBookID = _ID;
    // The key and contact type are kept for the update in `OKBtnClick`.
    ContactType = a.ContactType;
    SetExpanded(true);
}

void TDefAddressBookFrm::showEvent(QShowEvent *event)
{
    AdvFormStyler1.CopyFrom(AppStyler());
    SetKeyboardLayout(1);
    // Closing without OK leaves `DlgResult` at 0.
    DlgResult = 0;
    // A new entry opens collapsed; otherwise the expander keeps its state, which is open after
    // `FillEditBoxes`.
    SetExpanded(DataMode == 2 ? false : expanded());
    QDialog::showEvent(event);
    // Focus is set after the base show, once the window is visible.
    ui->FirstNameEdit->setFocus();
}

bool TDefAddressBookFrm::eventFilter(QObject *watched, QEvent *event)
{
    // The e-mail field switches the keyboard layout on focus in and switches it back on focus out.
    if (watched == ui->EmailEdit && event->type() == QEvent::FocusIn)
        SetKeyboardLayout(2);
    else if (watched == ui->EmailEdit && event->type() == QEvent::FocusOut)
        SetKeyboardLayout(1);
    else if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            focusNextChild();
            // Enter moves to the next field, and returning true keeps the key from reaching the
            // edit or the dialog's default button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TDefAddressBookFrm::OKBtnClick()
{
    try {
        TAddressBook a;
        // With no user logged in, the entry and the log line carry 0.
        a.Pid = CurUser ? CurUser->Pid : 0;
        a.FirstName = ui->FirstNameEdit->text();
        a.LastName = ui->LastNameEdit->text();
        a.Email = ui->EmailEdit->text();
        a.Description = ui->DescriptionMemo->toPlainText();
        a.ContactType = static_cast<unsigned short>(ContactType);
        a.HomeAddress = ui->HomeAddressEdit->text();
        a.HomeTel = ui->HomeTelEdit->text();
        a.MobilePhone = ui->MobilePhoneEdit->text();
        a.CompanyName = ui->CompanyNameEdit->text();
        a.BusinessAddress = ui->BusinessAddressEdit->text();
        a.BusinessTel = ui->BusinessTelEdit->text();
        a.BusinessFax = ui->BusinessFaxEdit->text();
        a.HomeTel2 = ui->HomeTel2Edit->text();
        a.HomeTel3 = ui->HomeTel3Edit->text();
        a.MobilePhone2 = ui->MobilePhone2Edit->text();
        a.MobilePhone3 = ui->MobilePhone3Edit->text();
        a.BusinessTel2 = ui->BusinessTel2Edit->text();
        a.BusinessTel3 = ui->BusinessTel3Edit->text();
        a.BusinessTel4 = ui->BusinessTel4Edit->text();
        a.BusinessTel5 = ui->BusinessTel5Edit->text();
        // The summary joins name, company, mobile and business number for the log message.
        const QString summary = a.FirstName + QStringLiteral(" ") + a.LastName + QStringLiteral(" - ") + a.CompanyName
                                + QStringLiteral(" - ") + a.MobilePhone + QStringLiteral(" - ") + a.BusinessTel;
        const int pid = CurUser ? CurUser->Pid : 0;
        bool stored;
        if (DataMode == 2) {
            stored = a.Insert();
            if (stored && SysParams)
                SysParams->Logging(pid, 220, 3, QStringLiteral("افزودن اطلاعات به کتابچه آدرس: ") + summary);
        } else {
            a.TblKey = AddressBookID;
            stored = a.Update();
            if (stored && SysParams)
                SysParams->Logging(pid, 220, 4, QStringLiteral("اصلاح اطلاعات کتابچه آدرس: ") + summary);
        }
        if (!stored) {
            // Nothing typed is lost: the window stays as it was for another try.
            ShowMsg(QStringLiteral("خطا در ثبت اطلاعات."), MsgOkOnly, IconError);
            // The mode and the editing state stay unchanged, so the user can press OK again.
            return;
        }
        DlgResult = 1;
        SetEditMode(false);
        DataMode = 0;
        // Fields are locked and the mode reset before closing, which deletes the dialog.
        close();
    } catch (const std::exception &e) {
        // The window answers as it always has; the reason goes to the log.
        qWarning("address-book entry not saved: %s", e.what());
    } catch (...) {
        qWarning("address-book entry not saved: unknown error");
    }
}

void TDefAddressBookFrm::CancelBtnClick()
{
    // The fields keep any typed text until the dialog is deleted on close.
    SetEditMode(false);
    DataMode = 0;
    DlgResult = 0;
    close();
}
