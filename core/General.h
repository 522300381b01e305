#pragma once
// What every window shares: the program-wide objects and values, the common
// dialogs' entry points, date conversion, key filters, cursor and keyboard
// switches, the per-user settings, and a few look-ups of the platform.

#include <QDateTime>
#include <QString>
#include <QVariant>

class TSysParams;
class TUsers;
class QLineEdit;

// The answer of the pick-one list and of the group picker.
struct TSearchValue
{
    QVariant CodeVal;  // the chosen row's code; the integer 0 while nothing is chosen
    QString DescVal;
    QString HiddenVal;
};

// Created at the first sign-in attempt; lives until the program ends.
extern TSysParams *SysParams;
// The signed-in user; created once by CreateCurrentUser.
extern TUsers *CurUser;
extern TSearchValue SearchValue;
// Answer of the last confirming dialog: 1 confirmed, 0 cancelled or closed.
extern int DlgResult;
// The user editor's mode: 2 adding a user, 1 editing one.
extern int EditMode;
// The current directory when the main window was created.
extern QString AppDir;
// The private per-user folder with a trailing "/" (at most 100 characters,
// else empty); the main window sets it.
extern QString TempPath;
// TempPath + "LogoOffice" + office code + ".jpg"; the main window sets it.
extern QString LogoFileName;

// Typing rules of entry fields (the input box's EntryType).
enum EntryTypes : unsigned short {
    etFree = 0,
    etNumberList = 1, // digits, "-" and ","
    etNoDigits = 2,   // everything except digits
    etDate = 3,       // the Persian date mask (DateMaskKey)
    etDecimal = 4,    // digits and "."
};

// ---- Common dialogs (each window is made on first use and kept) ----

// The message box. Buttons: 0 OK and Cancel, 1 OK alone, 2 as 0. Icon:
// 1 error, 2 information, 3 stop, 4 question, other none. The answer lands in
// DlgResult. Questions: ShowMsg(text, 0, 4); notices: ShowMsg(text, 1, 1..3).
void ShowMsg(const QString &Text, int Buttons, int Icon); // button sets and icons: MsgKinds.h
// The one-line input box: the typed text when confirmed, else "". Caption
// is the box's window title (what the window list shows), the command that
// asks; empty: the title label without its colon. MaxLength, when above 0,
// is the most characters the edit takes (what the database keeps of the value).
QString InputBox(const QString &Title, const QString &Default, unsigned short EntryType,
                 const QString &Caption = QString(), int MaxLength = 0);
// InputBox in which digits cannot be typed.
QString InputText(const QString &Title, const QString &Default, const QString &Caption = QString(),
                  int MaxLength = 0);
// The Persian date picker preset to Default: the picked date, or Default when
// the picker answers nothing. Leaves DlgResult alone. Throws EConvertError
// when Default's year, month or day part is not a number.
QString ChooseDate(const QString &Default);

// ---- Cursor and keyboard ----

void BusyCursor();
void NormalCursor();
// 1 Persian, 2 English US; anything else does nothing. Nothing restores the
// previous language.
void SetKeyboardLayout(int Kind);

// ---- Key filters ----

// Whether a typed key may reach an entry field of this kind. Control keys
// (codes below 30) always pass.
bool IsKeyAllowed(int EntryType, QChar Key);
// The date mask: the edit's new text after Key is typed into Text (typing
// always appends; "/" comes by itself). Key is always consumed (set to 0).
QString DateMaskKey(QChar &Key, const QString &Text);
// Makes an edit follow the typing rule of EntryType for typed keys, and for
// everything else that puts text into it (paste, drop, input methods): a
// paste keeps only what typing its characters would have let in. Replaces an
// earlier filter of the edit.
void SetEditFilter(QLineEdit *Edit, int EntryType);

// ---- Dates (through a temporary TPersianCalendar) ----

// "1403/05/12" for a date-time; "" for a null one.
QString GregorianToPersian(const QDateTime &Date);
// Midnight of a Persian date text. "" gives a null date-time (no date); a text
// shorter than ten characters gives now; a year, month or day part that is
// not a number throws EConvertError.
QDateTime PersianToGregorian(const QString &Date);

// ---- Per-user settings ("Software\TirvantaSys"): user scope, and the
// default user's scope that the capture service reads. Reads give "", -1 or
// false when missing or of another kind; writes that cannot reach their file
// write nothing and report nothing. ----

void WriteRegString(const QString &Name, const QString &Value);
void WriteRegBool(const QString &Name, bool Value);
void WriteServiceRegString(const QString &Name, const QString &Value);
void WriteServiceRegInteger(const QString &Name, int Value);
QString ReadRegString(const QString &Name);
int ReadRegInteger(const QString &Name);
bool ReadRegBool(const QString &Name);
QString ReadServiceRegString(const QString &Name);
void SaveInstallDir(const QString &Dir);

// ---- Others ----

// The connection string of a related database ("" when the look-up fails).
QString GetConnectionString(int DBType);
// At least one digit, one letter (any script) and one punctuation character.
bool IsComplexPassword(const QString &Text);
// CurUser := a new TUsers with its constructor's defaults.
void CreateCurrentUser();
// Major + minor / 100 of the reported system version (10 on every desktop here).
double GetWindowsVersion();
// 4 running, 1 stopped, 2 start pending, 3 stop pending; 0 when it cannot be
// asked. An empty MachineName is this machine.
int GetServiceState(const QString &MachineName, const QString &ServiceName);
bool IsServiceRunning(const QString &MachineName, const QString &ServiceName);
