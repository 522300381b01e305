/*
 * Gathers the program's shared helpers as free functions: the message, input and date dialogs,
 * each created on first use and kept; cursor and keyboard switching; the key and date-mask rules
 * behind entry filters; Persian and Gregorian conversion; settings access by scope; and a few
 * system queries. Dialogs report back through the global DlgResult, which ShowMsg copies from the
 * message window and which the input box sets itself.
 */
#include "General.h"

#include "AppCursor.h"
#include "DateChoose.h"
#include "EditFilter.h"
#include "EntryDlgBox.h"
#include "KeyboardSwitcher.h"
#include "Msgdlg.h"
#include "ServiceController.h"
#include "Settings.h"
#include "SystemVersion.h"
#include "UnitDueDate.h"
#include "UnitRelatedDBs.h"
#include "UnitUsers.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringView>

TSysParams *SysParams = nullptr;
TUsers *CurUser = nullptr;
TSearchValue SearchValue;
int DlgResult = 0;
int EditMode = 0;
QString AppDir;
QString TempPath;
QString LogoFileName;

// ---- Common dialogs ----

void ShowMsg(const QString &Text, int Buttons, int Icon)
{
    // The message window is created on first use and reused for every later message.
    if (!DialogFrm)
        DialogFrm = new TDialogFrm;
    DialogFrm->Prepare(Text, Buttons, Icon);
    DialogFrm->exec();
    DlgResult = DialogFrm->ReturnVal;
}

QString InputBox(const QString &Title, const QString &Default, unsigned short EntryType, const QString &Caption,
                 int MaxLength)
{
    if (!EntryDlgBoxFrm)
        EntryDlgBoxFrm = new TEntryDlgBoxFrm;
    EntryDlgBoxFrm->EntryType = EntryType;
    // A length of 0 or less means no practical limit, since 32767 is the line edit's own default.
    EntryDlgBoxFrm->EditBox()->setMaxLength(MaxLength > 0 ? MaxLength : 32767);
    EntryDlgBoxFrm->EditBox()->setText(Default);
    EntryDlgBoxFrm->LbTitle()->setText(Title);
    QString caption = Caption;
    // Without a caption, the title is used, trimmed and without colons: "Name:" gives "Name".
    if (caption.isEmpty()) {
        caption = Title.trimmed();
        caption.remove(u':');
    }
    EntryDlgBoxFrm->setWindowTitle(caption.trimmed());
    EntryDlgBoxFrm->exec();
    // Anything but OK returns an empty text.
    return DlgResult == 1 ? EntryDlgBoxFrm->EditBox()->text() : QString();
}

QString InputText(const QString &Title, const QString &Default, const QString &Caption, int MaxLength)
{
    return InputBox(Title, Default, etNoDigits, Caption, MaxLength);
}

QString ChooseDate(const QString &Default)
{
    if (!DateChooseFrm)
        DateChooseFrm = new TDateChooseFrm;
    DateChooseFrm->SelectedDate = Default;
    DateChooseFrm->Execute();
    // Cancelling empties SelectedDate, so the default comes back unchanged; an EConvertError from
    // Execute reaches the caller.
    return DateChooseFrm->SelectedDate.isEmpty() ? Default : DateChooseFrm->SelectedDate;
}

// ---- Cursor and keyboard ----

void BusyCursor()
{
    AppCursor::setBusy();
}

void NormalCursor()
{
    AppCursor::setNormal();
}

void SetKeyboardLayout(int Kind)
{
    // Kinds other than 1 and 2 leave the layout as it is.
    if (Kind == 1)
        KeyboardSwitcher::request(KeyboardSwitcher::Persian);
    else if (Kind == 2)
        KeyboardSwitcher::request(KeyboardSwitcher::EnglishUS);
}

// ---- Key filters ----

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

bool IsKeyAllowed(int EntryType, QChar Key)
{
    // Codes below 30, backspace among them, pass for every kind, so editing keys are never
    // blocked.
    if (Key.unicode() < 30)
        return true;
    switch (EntryType) {
    case etNumberList:
        return isAsciiDigit(Key) || Key == QLatin1Char('-') || Key == QLatin1Char(',');
    case etNoDigits:
        // Only ASCII digits are refused; digits of other scripts pass.
        return !isAsciiDigit(Key);
    case etDecimal:
        return isAsciiDigit(Key) || Key == QLatin1Char('.');
    default:
        return true;
    }
}

QString DateMaskKey(QChar &Key, const QString &Text)
{
    const QChar key = Key;
    // The caller's key is always set to 0, whether or not the character is taken.
    Key = QChar(0);
    const int length = Text.size();
    if (key.unicode() == 8)
        return Text.chopped(length > 0 ? 1 : 0);
    // Ten characters (yyyy/mm/dd) make a full date, so any further key beeps and changes nothing.
    if (length >= 10) {
        QApplication::beep();
        return Text;
    }
    if (!IsKeyAllowed(etNumberList, key))
        return Text;
    const ushort code = key.unicode();
    const QChar last = length > 0 ? Text.back() : QChar();
    const auto oneOf = [key](const char *chars) {
        for (; *chars; ++chars)
            if (key == QLatin1Char(*chars))
                return true;
        return false;
    };
    bool accepted = false;
    bool separator = false;
    // The length is the position of the new character. Lengths 4 and 7 add the separator first:
    // "1403" plus '0' gives "1403/0", and "1403/05" plus '2' gives "1403/05/2". Lengths 5 and 8
    // are reached only by backspacing over a digit that follows a separator. The month's tens
    // digit must be 0 or 1, and after a 1 its units digit must be below 3. The day's tens digit is
    // at most 3, and after a 3 its units digit must be 0 or 1.
    switch (length) {
    case 0: accepted = code <= '2'; break;
    case 1: accepted = oneOf("3490"); break;
    case 2:
    case 3: accepted = true; break;
    case 4: accepted = oneOf("01"); separator = true; break;
    case 5: accepted = oneOf("01"); break;
    case 6: accepted = last == QLatin1Char('0') || code < '3'; break;
    case 7: accepted = code <= '3'; separator = true; break;
    case 8: accepted = code <= '3'; break;
    case 9: accepted = last == QLatin1Char('3') ? oneOf("01") : true; break;
    }
    if (!accepted)
        return Text;
    return Text + (separator ? QStringLiteral("/") : QString()) + key;
}

void SetEditFilter(QLineEdit *Edit, int EntryType)
{
    TEditFilter::install(Edit, [EntryType] { return EntryType; });
}

// ---- Dates ----

QString GregorianToPersian(const QDateTime &Date)
{
    TPersianCalendar calendar;
    return calendar.GetDate(Date);
}

QDateTime PersianToGregorian(const QString &Date)
{
    TPersianCalendar calendar;
    return calendar.ConvertToGregorian(Date);
}

// ---- Settings ----

void WriteRegString(const QString &Name, const QString &Value)
{
    // Plain settings go to the user scope; the Service variants below use the system scope.
    Settings::writeString(Settings::Scope::User, Name, Value);
}

void WriteRegBool(const QString &Name, bool Value)
{
    Settings::writeBool(Settings::Scope::User, Name, Value);
}

void WriteServiceRegString(const QString &Name, const QString &Value)
{
    Settings::writeString(Settings::Scope::System, Name, Value);
}

void WriteServiceRegInteger(const QString &Name, int Value)
{
    Settings::writeInteger(Settings::Scope::System, Name, Value);
}

QString ReadRegString(const QString &Name)
{
    return Settings::readString(Settings::Scope::User, Name);
}

int ReadRegInteger(const QString &Name)
{
    return Settings::readInteger(Settings::Scope::User, Name);
}

bool ReadRegBool(const QString &Name)
{
    return Settings::readBool(Settings::Scope::User, Name);
}

QString ReadServiceRegString(const QString &Name)
{
    return Settings::readString(Settings::Scope::System, Name);
}

void SaveInstallDir(const QString &Dir)
{
    WriteRegString(QStringLiteral("InstallDir"), Dir);
}

// ---- Others ----

QString GetConnectionString(int DBType)
{
    TRelatedDBs related;
    return related.GetConnectionStr(DBType);
}

bool IsComplexPassword(const QString &Text)
{
    bool digit = false, letter = false, punctuation = false;
    // Walking by code points lets a character outside the basic plane count once, with its real
    // category.
    for (const char32_t c : QStringView(Text).toUcs4()) {
        switch (QChar::category(c)) {
        case QChar::Number_DecimalDigit: digit = true; break;
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
        case QChar::Letter_Modifier:
        case QChar::Letter_Other: letter = true; break;
        case QChar::Punctuation_Connector:
        case QChar::Punctuation_Dash:
        case QChar::Punctuation_Open:
        case QChar::Punctuation_Close:
        case QChar::Punctuation_InitialQuote:
        case QChar::Punctuation_FinalQuote:
        case QChar::Punctuation_Other: punctuation = true; break;
        default:
            if (c == 0x00AD) // the soft hyphen counts as punctuation
                punctuation = true;
            break;
        }
    }
    // All three kinds are needed. Symbols such as '+' or '$' do not count as punctuation here, so
    // "abc1+" fails while "abc1!" passes.
    return digit && letter && punctuation;
}

void CreateCurrentUser()
{
    CurUser = new TUsers();
}

double GetWindowsVersion()
{
    const SystemVersion::Version v = SystemVersion::reported();
    // The minor number is read as hundredths: version 6.3 gives 6.03, and 10.0 gives 10.0.
    return v.major + v.minor / 100.0;
}

int GetServiceState(const QString &MachineName, const QString &ServiceName)
{
    return ServiceController::state(MachineName, ServiceName);
}

bool IsServiceRunning(const QString &MachineName, const QString &ServiceName)
{
    // Any state other than ServiceController::Running gives false.
    return GetServiceState(MachineName, ServiceName) == ServiceController::Running;
}
