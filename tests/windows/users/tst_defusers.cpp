// The user window, the change-own-password dialog and the new-password
// window against the real database: checks and their messages, saves,
// deletes and new passwords with their log entries, the grid, rights and the
// keyboard switches.
#include "TestMain.h"
#include "users/ChangePass.h"
#include "users/DefGroups.h"
#include "users/DefUsers.h"
#include "General.h"
#include "ImageModuleUnit.h"
#include "KeyboardSwitcher.h"
#include "shell/MainUnit.h"
#include "ModalScript.h"
#include "ProgramFixture.h"
#include "users/ResetPassword.h"
#include "TestDb.h"
#include "Widgets.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"
#include "shell/WindowHost.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

namespace {

// Finds widgets and actions by object name through child<>.
QLineEdit *edit(QObject *w, const QString &name) { return child<QLineEdit>(w, name); }
QPushButton *button(QObject *w, const QString &name) { return child<QPushButton>(w, name); }
QAction *action(QObject *w, const QString &name) { return child<QAction>(w, name); }

const QString BossPassword = QStringLiteral("Boss#2024");
// The text names 5 because, with a policy of six, the password must be longer than 5.
const QString TooShort5 = QStringLiteral("كلمه رمز باید بیش از 5 حرف باشد.");
const QString Changed = QStringLiteral("كلمه رمز تغییر كرد.");
const QString ServerTooShort = QStringLiteral("طول رمز کمتر از حد مجاز است.");
const QString UsedBefore = QStringLiteral("رمز وارد شده در سوابق موجود می باشد. لطفاً رمزی را وارد کنید که قبلا از آن استفاده نشده است.");
const QString CannotChange = QStringLiteral("امكان تغییر كلمه رمز فعلا مقدور نمیباشد.");
const QString SaveFailed = QStringLiteral("خطا در ثبت اطلاعات كاربر.");
const QString DeleteQuestion = QStringLiteral("مورد انتخاب شده حذف گردد؟");
const QString HistoryRefusal = QStringLiteral("به علت وجود سابقه در سیستم، مجاز به حذف این كاربر نمیباشد. برای از كار انداختن مجوز ورود از بخش مربوطه استفاده نمایید.");
// Full function signatures, so that a data row can revoke the application role's right to run the
// server function and make it fail. The test's scope guard grants it back.
const QString ChangePassSignature = QStringLiteral("\"SP_Personnel_ChangePass\"(text, text)");
const QString ResetPassSignature = QStringLiteral("\"SP_Personnel_ResetPassGuarded\"(integer, text, integer)");
const QString ResetQuestion = QStringLiteral("آیا با تغییر كلمه رمز كاربر موافق هستید؟");
const QString ProtectedAccount = QStringLiteral(
    "این كاربر عضو گروه «مدیر سیستم» است؛ كلمه رمز، شناسه، فعال بودن و حذف او را تنها اعضای همین گروه تغییر میدهند.");
const QString RicherAccount = QStringLiteral(
    "این كاربر از راه گروههایش مجوزهایی دارد كه شما ندارید؛ مجاز به تغییر كلمه رمز، شناسه، فعال بودن یا حذف او نمیباشید.");
const QString RightsGone = QStringLiteral(
    "مجوزهای شما پس از ورود به سیستم تغییر كرده است و این كار انجام نشد؛ پنجره با مجوزهای كنونی شما بازخوانی میشود.");
const QString Stale = QStringLiteral(
    "اطلاعات این كاربر پس از نمایش، از جای دیگری تغییر كرده است و ثبت نشد. اطلاعات تازه نمایش داده شد؛ در صورت نیاز دوباره ویرایش نمایید.");

// The typed form of a new user. A null confirm (the default {}) means the password is typed twice.
// Brace initialisation fills userId, password, confirm, male and active in that order.
struct NewUser
{
    QString userId;
    QString password;
    QString confirm;
    bool male = true;
    bool active = true;
    QString tel = QStringLiteral("021-555");
};

// The tests treat 0 as "no such user", for example after a delete.
int pidOf(const QString &userId)
{
    return TestDb::scalar(QStringLiteral("SELECT pid FROM personnel WHERE userid = '%1'").arg(userId)).toInt();
}

// The newest entry of that person, form and action, found by the highest logid.
QString lastLogText(int pid, int form, int action)
{
    return TestDb::scalar(QStringLiteral("SELECT logdesc FROM logging WHERE pid = %1 AND logform = %2 AND logaction = %3 "
                                         "ORDER BY logid DESC LIMIT 1")
                              .arg(pid)
                              .arg(form)
                              .arg(action));
}

// Returns −1 when no row shows that user id.
int rowOf(QTableWidget *grid, const QString &userId)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, TDefUsersFrm::ColUserID) && grid->item(r, TDefUsersFrm::ColUserID)->text() == userId)
            return r;
    return -1;
}

// The background of the user id cell, which carries the inactive colour.
QColor background(QTableWidget *grid, int row)
{
    return grid->item(row, TDefUsersFrm::ColUserID)->background().color();
}

// The new-password window's step: types the password twice and confirms.
ModalScript::Step typeNewPassword(const QString &password)
{
    return [password](QWidget *window) {
        edit(window, QStringLiteral("ChgPassword"))->setText(password);
        edit(window, QStringLiteral("RepeatPass"))->setText(password);
        button(window, QStringLiteral("OKBtn"))->click();
    };
}

} // namespace

class TstDefUsers : public QObject
{
    Q_OBJECT

    int m_boss = 0;

    // Starts from fresh globals, checks that creating the system parameters reported no error,
    // loads them and signs in. Validate must return 1.
    void signInAs(const QString &userId, const QString &password)
    {
        ProgramFixture::resetGlobals();
        SysParams = new TSysParams;
        QCOMPARE(SysParams->ErrHandler.ErrType > 0, false);
        SysParams->Load();
        CurUser = new TUsers;
        QCOMPARE(CurUser->Validate(userId, password, true), 1);
    }

    // Presses New, fills the editor and presses OK.
    void addUser(TDefUsersFrm &frm, const NewUser &u)
    {
        button(&frm, QStringLiteral("NewBtn"))->click();
        edit(&frm, QStringLiteral("EditUserID"))->setText(u.userId);
        edit(&frm, QStringLiteral("EditFName"))->setText(QStringLiteral("سارا"));
        edit(&frm, QStringLiteral("EditLName"))->setText(QStringLiteral("رضایی"));
        edit(&frm, QStringLiteral("EditEmailAddr"))->setText(u.userId + QStringLiteral("@example.org"));
        edit(&frm, QStringLiteral("EditTelNumber"))->setText(u.tel);
        edit(&frm, QStringLiteral("EditPass"))->setText(u.password);
        // A null confirm repeats the password. An empty but non-null string from a data row is
        // typed as it is.
        edit(&frm, QStringLiteral("EditPassConfirm"))->setText(u.confirm.isNull() ? u.password : u.confirm);
        child<QRadioButton>(&frm, u.male ? QStringLiteral("GenderMale") : QStringLiteral("GenderFemale"))->setChecked(true);
        child<QCheckBox>(&frm, QStringLiteral("ChkBoxStatus"))->setChecked(u.active);
        button(&frm, QStringLiteral("OkBtn"))->click();
    }

    // Setting the current cell is what loads the user into the editor. The window's lists must be
    // settled first, or the row may not exist yet.
    static void select(TDefUsersFrm &frm, const QString &userId)
    {
        QVERIFY(listsSettled(&frm));
        const int row = rowOf(frm.grid(), userId);
        QVERIFY2(row >= 0, qPrintable(userId));
        frm.grid()->setCurrentCell(row, TDefUsersFrm::ColUserID);
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestDb::create(QStringLiteral("defusers"));
        if (!ImageModule)
            ImageModule = new TImageModule;
        m_boss = ProgramFixture::addUser(QStringLiteral("boss"), BossPassword, QStringLiteral("مینا"), QStringLiteral("احمدی"));
    }

    // Clears the recorded keyboard requests, so each test counts only the switches it causes.
    void init()
    {
        signInAs(QStringLiteral("boss"), BossPassword);
        KeyboardSwitcher::clearRequests();
    }

    void validateInput_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // A blank id is refused even though the password is valid, and the focus goes to the id
        // field.
        QTest::newRow("empty id") << "  " << "Abc#1234" << "Abc#1234"
                                  << "لطفا شناسه كاربری را تعیین نمایید." << "EditUserID";
        // Three characters get the four-character message even under a policy of six. This shows
        // that the fixed minimum is checked before the policy.
        QTest::newRow("three characters") << "v1" << "a#1" << "a#1" << "كلمه رمز نمیتواند از 4 حرف كمتر باشد." << "EditPass";
        QTest::newRow("under the policy") << "v2" << "ab#12" << "ab#12" << TooShort5 << "EditPass";
        // The confirmation differs only in letter case and is still refused, so the comparison is
        // case-sensitive.
        QTest::newRow("case-only mismatch") << "v3" << "Abc#123" << "abc#123" << "تایید گذر واژه را صحیح وارد كنید"
                                            << "EditPassConfirm";
        // Eight lowercase letters pass the length check but fail the complexity rule, which is
        // switched on in validateInput.
        QTest::newRow("not complex") << "v4" << "abcdefgh" << "abcdefgh" << "كلمه رمز باید ترکیبی از حروف، عدد و نشانه باشد"
                                     << "EditPass";
    }

    void validateInput()
    {
        QFETCH(QString, userId);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        SysParams->PasswordLenght = 6;
        SysParams->PasswordComplex = true;

        TDefUsersFrm frm;
        listsSettled(&frm);
        frm.show();
        listsSettled(&frm);
        ModalScript script;
        script.add(script.ok());
        addUser(frm, {userId, password, confirm});
        QCOMPARE(script.messageTexts(), QStringList{message});
        QCOMPARE(script.messages[0].icon, 1);
        QCOMPARE(frm.focusWidget()->objectName(), focus);
        QVERIFY(button(&frm, QStringLiteral("OkBtn"))->isEnabled()); // still editing
        // The id is trimmed and compared case-insensitively, so nothing resembling it was stored
        // either.
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM personnel WHERE lower(userid) = lower('%1')").arg(userId.trimmed())),
                 QStringLiteral("0"));
    }

    // With a policy of six characters both dialogs refuse five, naming 5.
    void dialogsRefuseShortPassword_data()
    {
        QTest::addColumn<bool>("own");
        QTest::newRow("change own password") << true;
        QTest::newRow("new password of another user") << false;
    }

    void dialogsRefuseShortPassword()
    {
        QFETCH(bool, own);
        SysParams->PasswordLenght = 6;
        ModalScript script;
        if (own) {
            TChgPasswordDlg dlg;
            dlg.show();
            listsSettled(&dlg);
            script.add(script.ok());
            edit(&dlg, QStringLiteral("Password"))->setText(BossPassword);
            edit(&dlg, QStringLiteral("ChgPassword"))->setText(QStringLiteral("a#1bc"));
            edit(&dlg, QStringLiteral("RepeatPass"))->setText(QStringLiteral("a#1bc"));
            button(&dlg, QStringLiteral("OKBtn"))->click();
            // The own-password dialog stays open after a refused OK.
            QVERIFY(dlg.isVisible());
        } else {
            // Closed after a refused OK: no answer, whatever the message box left.
            TResetPasswordFrm dlg;
            // The reset window is modal, so the typing has to run as a scripted step inside its
            // exec. The second step answers the message box raised by the refused OK.
            script.add([&](QWidget *) {
                edit(&dlg, QStringLiteral("ChgPassword"))->setText(QStringLiteral("a#1bc"));
                edit(&dlg, QStringLiteral("RepeatPass"))->setText(QStringLiteral("a#1bc"));
                button(&dlg, QStringLiteral("OKBtn"))->click();
                QVERIFY(dlg.isVisible());
                dlg.close();
            });
            script.add(script.ok());
            dlg.exec();
            // Closing after the refusal leaves DlgResult at 0.
            QCOMPARE(DlgResult, 0);
        }
        QCOMPARE(script.messageTexts(), QStringList{TooShort5});
        QVERIFY(script.unexpected.isEmpty());
    }

    // OK is usable exactly while the repetition is not empty.
    void okFollowsRepetition()
    {
        TChgPasswordDlg dlg;
        dlg.show();
        listsSettled(&dlg);
        QPushButton *ok = button(&dlg, QStringLiteral("OKBtn"));
        QVERIFY(!ok->isEnabled());
        edit(&dlg, QStringLiteral("RepeatPass"))->setText(QStringLiteral("x"));
        QVERIFY(ok->isEnabled());
        edit(&dlg, QStringLiteral("RepeatPass"))->clear();
        QVERIFY(!ok->isEnabled());
    }

    // Changing one's own password: the current one is checked by the server
    // first; each answer of the server has its message; only a change is logged.
    void changeOwnPassword_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<int>("leastLength"); // the program's copy of the policy
        QTest::addColumn<QString>("before");  // fixture SQL
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("icon");
        QTest::addColumn<bool>("changed");
        const QString pass = QStringLiteral("Own#pass1");
        // A wrong current password is reported even though the new one, "x", is far too short. The
        // current password is checked first.
        QTest::newRow("wrong current first") << "Own#pass2" << "x" << 6 << "" << "كلمه رمز فعلی صحیح نمی باشد." << 3 << false;
        QTest::newRow("changed") << pass << "Fresh#pass2" << 6 << "" << Changed << 1 << true;
        // The program and the server (seeded with six) both let the least length through.
        QTest::newRow("exactly the least length") << pass << "Ab#123" << 6 << "" << Changed << 1 << true;
        // A program minimum of 0 skips the program's own check, so the server's length rule gives
        // the answer.
        QTest::newRow("server finds it short") << pass << "a#1bc" << 0 << "" << ServerTooShort << 1 << false;
        // The new password equals the current one, which is already in the history.
        QTest::newRow("used before") << pass << pass << 6 << "" << UsedBefore << 1 << false;
        QTest::newRow("server fails") << pass << "Fresh#pass3" << 6
                                      << QStringLiteral("REVOKE EXECUTE ON FUNCTION %1 FROM tirvanta_app").arg(ChangePassSignature)
                                      << CannotChange << 1 << false;
    }

    void changeOwnPassword()
    {
        QFETCH(QString, current);
        QFETCH(QString, newPassword);
        QFETCH(int, leastLength);
        QFETCH(QString, before);
        QFETCH(QString, message);
        QFETCH(int, icon);
        QFETCH(bool, changed);

        // Each data row adds its own user (own1, own2, …), because users stay in the database
        // between rows.
        static int serial = 0;
        const QString userId = QStringLiteral("own%1").arg(++serial);
        const QString pass = QStringLiteral("Own#pass1");
        const int pid = ProgramFixture::addUser(userId, pass, QStringLiteral("نگار"), QStringLiteral("صالحی"), false);
        signInAs(userId, pass);
        SysParams->PasswordLenght = short(leastLength);
        if (!before.isEmpty())
            TestDb::exec(before);
        // Grants the right back even when a QCOMPARE returns early. For rows that revoked nothing
        // it simply grants a right that is already held.
        const auto restore = qScopeGuard([] {
            TestDb::exec(QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO tirvanta_app").arg(ChangePassSignature));
        });

        TChgPasswordDlg dlg;
        dlg.show();
        listsSettled(&dlg);
        ModalScript script;
        script.add(script.ok());
        edit(&dlg, QStringLiteral("Password"))->setText(current);
        edit(&dlg, QStringLiteral("ChgPassword"))->setText(newPassword);
        edit(&dlg, QStringLiteral("RepeatPass"))->setText(newPassword);
        button(&dlg, QStringLiteral("OKBtn"))->click();

        QCOMPARE(script.messageTexts(), QStringList{message});
        QCOMPARE(script.messages[0].icon, icon);
        // Only a change closes the dialog with result 1. Every refusal keeps it open for another
        // try.
        QCOMPARE(dlg.isVisible(), !changed);
        if (changed)
            QCOMPARE(DlgResult, 1);
        // Own changes are logged under the user's own pid with form 400 and action 4, and only
        // when the password really changed.
        QCOMPARE(ProgramFixture::logEntries(pid, 400, 4), changed ? 1 : 0);
        TUsers check;
        // The stored password is checked directly: the new one after a change, otherwise still the
        // old one.
        QCOMPARE(check.Validate(userId, changed ? newPassword : pass, false), 1);
        if (changed)
            QCOMPARE(lastLogText(pid, 400, 4), QStringLiteral("تغییر کلمه رمز"));
        // Only the wrong-current answer (icon 3) clears the current-password field.
        if (icon == 3)
            QVERIFY(edit(&dlg, QStringLiteral("Password"))->text().isEmpty());
    }

    // The main window's commands open the user window and the password
    // dialog, neither modal, and bring the same one back.
    void openedByMainWindow()
    {
        TMainFrm main;
        QWidget *users = main.windows()->open("DefUsersAction");
        QVERIFY(qobject_cast<TDefUsersFrm *>(users));
        // Neither window is modal, unlike the extension access window.
        QVERIFY(users->isVisible() && !users->isModal());
        QWidget *password = main.windows()->open("ChangePassAction");
        QVERIFY(qobject_cast<TChgPasswordDlg *>(password));
        QVERIFY(password->isVisible() && !password->isModal());
        users->close();
        // After closing, the command brings back the same widget instead of building a new one.
        QCOMPARE(main.windows()->open("DefUsersAction"), users);
        password->close();
    }

    // The window lists active users when shown and logs its showing.
    void showingListsActiveUsers()
    {
        // Each showing is logged under form 101 with action 2.
        const int before = ProgramFixture::logEntries(m_boss, 101, 2);
        TDefUsersFrm frm;
        listsSettled(&frm);
        frm.show();
        listsSettled(&frm);
        QCOMPARE(ProgramFixture::logEntries(m_boss, 101, 2), before + 1);
        const int active = TestDb::scalar(QStringLiteral("SELECT count(*) FROM personnel WHERE accountstatus")).toInt();
        // The title ends with the number of listed users, after five spaces.
        QCOMPARE(frm.windowTitle(), QStringLiteral("لیست كاربران فعال سیستم     تعداد: ") + QString::number(active));
        QCOMPARE(frm.grid()->rowCount(), active);
        QVERIFY(frm.grid()->isColumnHidden(TDefUsersFrm::ColPid));
        // Row 1 is shown in the editor.
        QCOMPARE(edit(&frm, QStringLiteral("EditUserID"))->text(), frm.grid()->item(0, TDefUsersFrm::ColUserID)->text());
        // Outside New and Edit the editor is read-only.
        QVERIFY(edit(&frm, QStringLiteral("EditUserID"))->isReadOnly());
        frm.hide();
        frm.show();
        listsSettled(&frm);
        // Hiding and showing again logs a second time.
        QCOMPARE(ProgramFixture::logEntries(m_boss, 101, 2), before + 2);
    }

    // Adding, changing and deleting a user: log texts, grid rows and colours.
    void addChangeDelete()
    {
        TDefUsersFrm frm;
        listsSettled(&frm);
        frm.show();
        listsSettled(&frm);
        QTableWidget *grid = frm.grid();
        const int rows = grid->rowCount();
        ModalScript script;

        // An inactive woman: her row is added, selected and painted as inactive.
        addUser(frm, {QStringLiteral("sara"), QStringLiteral("Sara#2024"), {}, false, false});
        QVERIFY(script.messages.isEmpty());
        const int sara = pidOf(QStringLiteral("sara"));
        QVERIFY(sara > 0);
        // Adds are logged under action 3, changes under 4 and deletes under 5, each as "pid |
        // userid".
        QCOMPARE(lastLogText(m_boss, 101, 3), QString::number(sara) + QStringLiteral(" | sara"));
        QCOMPARE(grid->rowCount(), rows + 1);
        const QString title = QStringLiteral("لیست كاربران فعال سیستم     تعداد: ");
        QCOMPARE(frm.windowTitle(), title + QString::number(rows + 1)); // the count follows the list
        QCOMPARE(grid->currentRow(), rows);
        QCOMPARE(grid->item(rows, TDefUsersFrm::ColPid)->text(), QString::number(sara));
        QCOMPARE(grid->item(rows, TDefUsersFrm::ColGender)->text(), QStringLiteral("0"));
        QCOMPARE(background(grid, rows), QColor(250, 211, 211));
        QCOMPARE(frm.currentUser().Pid, sara);
        // After a save the window is back to viewing and the password group is hidden.
        QVERIFY(!child<QGroupBox>(&frm, QStringLiteral("gbPassword"))->isVisibleTo(&frm));
        TUsers check;
        QCOMPARE(check.Validate(QStringLiteral("sara"), QStringLiteral("Sara#2024"), false), 0); // inactive

        // Changed to an active man: new icon and text, the telephone kept, in
        // the theme's own cell colours (white in a light theme).
        button(&frm, QStringLiteral("EditBtn"))->click();
        // EditMode is a global that reads 1 while the editor is changing an existing user.
        QCOMPARE(EditMode, 1);
        child<QRadioButton>(&frm, QStringLiteral("GenderMale"))->setChecked(true);
        child<QCheckBox>(&frm, QStringLiteral("ChkBoxStatus"))->setChecked(true);
        edit(&frm, QStringLiteral("EditUserID"))->setText(QStringLiteral("sara.r"));
        button(&frm, QStringLiteral("OkBtn"))->click();
        QVERIFY(script.messages.isEmpty());
        QCOMPARE(lastLogText(m_boss, 101, 4), QString::number(sara) + QStringLiteral(" | sara.r"));
        QCOMPARE(grid->item(rows, TDefUsersFrm::ColUserID)->text(), QStringLiteral("sara.r"));
        QCOMPARE(grid->item(rows, TDefUsersFrm::ColGender)->text(), QStringLiteral("1"));
        QCOMPARE(grid->item(rows, TDefUsersFrm::ColGender)->icon().pixmap(16).toImage(),
                 ImageModule->ImageList_Small.ThemedPixmap(TDefUsersFrm::MaleIcon).toImage());
        QCOMPARE(grid->item(rows, TDefUsersFrm::ColTelNumber)->text(), QStringLiteral("021-555"));
        // Once active, the row carries no background or foreground data of its own, so the theme's
        // colours apply.
        QVERIFY(grid->item(rows, TDefUsersFrm::ColUserID)->data(Qt::BackgroundRole).isNull());
        QVERIFY(grid->item(rows, TDefUsersFrm::ColUserID)->data(Qt::ForegroundRole).isNull());
        QCOMPARE(check.Validate(QStringLiteral("sara.r"), QStringLiteral("Sara#2024"), false), 1);

        // Deleted: the row goes and the editor shows the row then selected.
        script.add(script.ok());
        button(&frm, QStringLiteral("DelBtn"))->click();
        QCOMPARE(script.messageTexts(), QStringList{DeleteQuestion});
        QCOMPARE(pidOf(QStringLiteral("sara.r")), 0);
        QCOMPARE(lastLogText(m_boss, 101, 5), QString::number(sara) + QStringLiteral(" | sara.r"));
        QCOMPARE(grid->rowCount(), rows);
        QCOMPARE(frm.windowTitle(), title + QString::number(rows));
        QCOMPARE(edit(&frm, QStringLiteral("EditUserID"))->text(), grid->item(grid->currentRow(), TDefUsersFrm::ColUserID)->text());
        QCOMPARE(frm.currentUser().Pid, grid->item(grid->currentRow(), TDefUsersFrm::ColPid)->text().toInt());
    }

    // A user id that looks like a taken one (another letter case, blanks of
    // any kind around it, Arabic letters or ready-joined forms for Persian
    // ones), or that holds a letter of another script or an invisible
    // character, is a failed insert: the message, back to viewing with the
    // typed values, and nothing to change or delete.
    void duplicateUserIdFails_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("message");
        // The message quotes the id in its trimmed form. "Administrator " and the one with a
        // leading no-break space are both quoted without the blank.
        const QString taken = QStringLiteral("شناسه كاربری «%1» قبلا ثبت شده است؛ شناسه دیگری انتخاب نمایید.");
        const QString refused = QStringLiteral(
            "شناسه كاربری تنها از حروف فارسی یا لاتین، ارقام، فاصله، نیم‌فاصله و نشانه‌های . _ - @ ( ) ساخته میشود و "
            "حروف فارسی و لاتین در یك كلمه با هم نمیآیند؛ شناسه دیگری وارد نمایید.");
        QTest::newRow("other letter case") << QStringLiteral("BOSS") << taken.arg(QStringLiteral("BOSS"));
        QTest::newRow("trailing blank") << QStringLiteral("Administrator ") << taken.arg(QStringLiteral("Administrator"));
        QTest::newRow("no-break space") << QStringLiteral("\u00A0Administrator") << taken.arg(QStringLiteral("Administrator"));
        // The Arabic-letter form and the presentation forms both count as the Persian id "کیان"
        // added below, but the message quotes them as typed.
        QTest::newRow("Arabic kaf and yeh") << QStringLiteral("\u0643\u064A\u0627\u0646") << taken.arg(QStringLiteral("\u0643\u064A\u0627\u0646"));
        QTest::newRow("ready-joined letters") << QStringLiteral("\uFB90\uFBFE\uFE8E\uFEE6") << taken.arg(QStringLiteral("\uFB90\uFBFE\uFE8E\uFEE6"));
        QTest::newRow("Cyrillic A") << QStringLiteral("\u0410dministrator") << refused;
        QTest::newRow("zero-width space") << QStringLiteral("Admin\u200Bistrator") << refused;
        QTest::newRow("Latin and Persian in one word") << QStringLiteral("Bossکیان") << refused;
    }
    void duplicateUserIdFails()
    {
        QFETCH(QString, userId);
        QFETCH(QString, message);
        // A static local runs its initialiser once, so the Persian user is added on the first data
        // row only and reused by the later rows.
        static const int persian = ProgramFixture::addUser(QStringLiteral("کیان"), QStringLiteral("Kian#2024"),
                                                           QStringLiteral("کیان"), QStringLiteral("مهر"), false);
        QVERIFY(persian > 0);
        TDefUsersFrm frm;
        listsSettled(&frm);
        frm.show();
        listsSettled(&frm);
        const int rows = frm.grid()->rowCount();
        const int adds = ProgramFixture::logEntries(m_boss, 101, 3);
        const QString people = QStringLiteral("SELECT count(*) FROM personnel");
        const QString before = TestDb::scalar(people);
        ModalScript script;
        script.add(script.ok());
        addUser(frm, {userId, QStringLiteral("Boss#9999"), {}});
        QCOMPARE(script.messageTexts(), QStringList{message});
        QCOMPARE(script.messages[0].icon, 1);
        QCOMPARE(TestDb::scalar(people), before);
        QCOMPARE(frm.grid()->rowCount(), rows);
        // After the failure the editor is back to viewing but still shows the typed id. No stored
        // user is selected, so only New stays usable.
        QCOMPARE(edit(&frm, QStringLiteral("EditUserID"))->text(), userId);
        QVERIFY(edit(&frm, QStringLiteral("EditUserID"))->isReadOnly());
        QVERIFY(!button(&frm, QStringLiteral("EditBtn"))->isEnabled());
        QVERIFY(!button(&frm, QStringLiteral("DelBtn"))->isEnabled());
        QVERIFY(!action(&frm, QStringLiteral("ResetPasswordAction"))->isEnabled());
        QVERIFY(button(&frm, QStringLiteral("NewBtn"))->isEnabled());
        QCOMPARE(ProgramFixture::logEntries(m_boss, 101, 3), adds);
    }

    // Nobody locks himself out: the signed-in user keeps his own account
    // active. Refused with a message; nothing stored. (The last active
    // member of the protected group is kept by the database; through this
    // window only a member changes a member, and he would be changing his
    // own account.)
    void ownAccountStaysActive()
    {
        const QString people = QStringLiteral("SELECT pid, userid, accountstatus FROM personnel ORDER BY pid");
        const QStringList before = TestDb::rows(people);
        const int logged = ProgramFixture::logEntries(m_boss, 101, 4);
        TDefUsersFrm frm;
        listsSettled(&frm);
        frm.show();
        listsSettled(&frm);
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        // The signed-in boss selects his own row and clears its active box.
        select(frm, QStringLiteral("boss"));
        ModalScript script;
        script.add(script.okAfterShot(QStringLiteral("UserLockOut-own-account")));
        button(&frm, QStringLiteral("EditBtn"))->click();
        child<QCheckBox>(&frm, QStringLiteral("ChkBoxStatus"))->setChecked(false);
        button(&frm, QStringLiteral("OkBtn"))->click();
        QCOMPARE(script.messageTexts(), QStringList{QStringLiteral("مجاز به غیرفعال كردن حساب كاربری خود نمیباشید.")});
        QCOMPARE(script.messages.last().icon, 1);
        // No personnel row changed and no change was logged.
        QCOMPARE(TestDb::rows(people), before);
        QCOMPARE(ProgramFixture::logEntries(m_boss, 101, 4), logged);
    }

    // An administrator's account is not taken over: a user administrator
    // outside the protected group (every right on users, 101) neither gives
    // a member a new password nor changes his user id, deactivates or
    // deletes him; each try ends with the message and nothing stored. A
    // member of the group may.
    // Nobody takes over an account richer than his own: a member of the
    // protected group only by a member, whichever way his active state goes,
    // and any other account only by someone who holds every right its groups
    // give it. The actor is a user administrator (every right on users).
    void protectedAccounts_data()
    {
        QTest::addColumn<bool>("member"); // the actor is in the protected group
        QTest::addColumn<QString>("act");
        // "Administrator"; "" a member of the test's own; "richer" a user whose
        // group holds rights on members and users; "poorer" one whose group
        // holds only reading users.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("messages");
        const QStringList refused{ProtectedAccount};
        const QStringList richer{RicherAccount};
        QTest::newRow("reset Administrator's password") << false << "reset" << "Administrator" << refused;
        QTest::newRow("rename Administrator") << false << "rename" << "Administrator" << refused;
        QTest::newRow("deactivate Administrator") << false << "deactivate" << "Administrator" << refused;
        QTest::newRow("activate a disabled member") << false << "activate" << "" << refused;
        QTest::newRow("delete a member") << false << "delete" << "" << refused;
        QTest::newRow("reset a richer user's password") << false << "reset" << "richer" << richer;
        QTest::newRow("rename a richer user") << false << "rename" << "richer" << richer;
        QTest::newRow("deactivate a richer user") << false << "deactivate" << "richer" << richer;
        QTest::newRow("delete a richer user") << false << "delete" << "richer" << richer;
        QTest::newRow("reset a poorer user's password") << false << "reset" << "poorer" << QStringList{ResetQuestion, Changed};
        QTest::newRow("member resets Administrator's password") << true << "reset" << "Administrator"
                                                                << QStringList{ResetQuestion, Changed};
        QTest::newRow("member renames a member") << true << "rename" << "" << QStringList{};
        QTest::newRow("member activates a disabled member") << true << "activate" << "" << QStringList{};
        QTest::newRow("member deletes a member") << true << "delete" << "" << QStringList{DeleteQuestion};
    }
    void protectedAccounts()
    {
        QFETCH(bool, member);
        QFETCH(QString, act);
        QFETCH(QString, target);
        QFETCH(QStringList, messages);
        static int serial = 0;
        const QString actor = QStringLiteral("clerk%1").arg(++serial);
        const QString password = QStringLiteral("Clerk#2024");
        // The last argument decides whether the actor joins the protected group.
        const int actorPid = ProgramFixture::addUser(actor, password, QStringLiteral("کارمند"), QStringLiteral("اداری"), member);
        // A group of its own holding the given rights ("facility r w d m p"),
        // with the person in it.
        const auto groupOf = [](int pid, const QString &name, const QStringList &rows) {
            const int group = TestDb::scalar(QStringLiteral("INSERT INTO usergroups (groupname) VALUES ('%1') RETURNING groupid").arg(name)).toInt();
            TestDb::exec(QStringLiteral("INSERT INTO groupspersons (groupid, pid) VALUES (%1, %2)").arg(group).arg(pid));
            for (const QString &row : rows)
                TestDb::exec(QStringLiteral("INSERT INTO groupspermissions VALUES (%1, %2)").arg(group).arg(row));
        };
        // A non-member actor gets every right on users (facility 101) through a group of its own.
        // A member needs no group.
        if (!member)
            groupOf(actorPid, QStringLiteral("کاربران %1").arg(serial), {QStringLiteral("101, true, true, true, true, true")});
        if (target.isEmpty()) {
            target = QStringLiteral("deputy%1").arg(serial);
            // Called without the last argument, addUser yields the member that an empty target
            // stands for.
            ProgramFixture::addUser(target, QStringLiteral("Deputy#2024"), QStringLiteral("معاون"), QStringLiteral("مدیر"));
        } else if (target == QStringLiteral("richer") || target == QStringLiteral("poorer")) {
            const bool richer = target == QStringLiteral("richer");
            target = QStringLiteral("karimi%1").arg(serial);
            const int pid = ProgramFixture::addUser(target, QStringLiteral("Karimi#2024"), QStringLiteral("علی"),
                                                    QStringLiteral("کریمی"), false);
            // The richer target also holds rights on facility 104 that the actor lacks. The poorer
            // one holds only reading on 101, which the actor has.
            groupOf(pid, QStringLiteral("سرپرستان %1").arg(serial),
                    richer ? QStringList{QStringLiteral("101, true, false, false, false, false"),
                                         QStringLiteral("104, true, true, true, false, false")}
                           : QStringList{QStringLiteral("101, true, false, false, false, false")});
        }
        // The target is made inactive first, so ticking the box is a real change.
        if (act == QStringLiteral("activate"))
            TestDb::exec(QStringLiteral("UPDATE personnel SET accountstatus = false WHERE userid = '%1'").arg(target));
        signInAs(actor, password);
        // The actor must really hold modify and delete on users; otherwise a refusal would prove
        // nothing.
        QVERIFY(CurUser->UserUtils.DefUser.pModify && CurUser->UserUtils.DefUser.pDelete);

        const QString stored = QStringLiteral("SELECT pid, userid, accountstatus, passwordhash FROM personnel ORDER BY pid");
        const QStringList before = TestDb::rows(stored);
        TDefUsersFrm frm;
        listsSettled(&frm);
        frm.show();
        listsSettled(&frm);
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        // Shows all users, so an inactive target is still listed and can be selected.
        action(&frm, QStringLiteral("ShowAllUserItem"))->trigger();
        select(frm, target);
        // A data row expecting exactly one refusal text is a refusal case. Every other row expects
        // the action to go through.
        const bool refusal = messages == QStringList{ProtectedAccount} || messages == QStringList{RicherAccount};
        ModalScript script;
        if (!refusal) {
            // A reset answers the question, then types the new password in the reset window, then
            // answers the result. The loop below starts at 1 because the question was already
            // answered. For {ResetQuestion, Changed} it adds one OK, for {DeleteQuestion} it adds
            // one, and for a rename or an activation it adds none.
            if (act == QStringLiteral("reset")) {
                script.add(script.ok());
                script.add(typeNewPassword(QStringLiteral("Taken#2024")));
            }
            for (int i = act == QStringLiteral("reset") ? 1 : 0; i < messages.size(); ++i)
                script.add(script.ok());
        } else {
            // The screenshot name is built from the data tag with spaces turned into hyphens and
            // apostrophes dropped. "reset Administrator's password" gives
            // "RefusedAccount-reset-Administrators-password".
            script.add(script.okAfterShot((member ? QStringLiteral("ProtectedAccount-") : QStringLiteral("RefusedAccount-"))
                                          + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-').remove(u'\'')));
        }
        if (act == QStringLiteral("reset")) {
            action(&frm, QStringLiteral("ResetPasswordAction"))->trigger();
        } else if (act == QStringLiteral("delete")) {
            button(&frm, QStringLiteral("DelBtn"))->click();
        } else {
            button(&frm, QStringLiteral("EditBtn"))->click();
            if (act == QStringLiteral("rename"))
                edit(&frm, QStringLiteral("EditUserID"))->setText(target + QStringLiteral("x"));
            else
                child<QCheckBox>(&frm, QStringLiteral("ChkBoxStatus"))->setChecked(act == QStringLiteral("activate"));
            button(&frm, QStringLiteral("OkBtn"))->click();
        }
        QCOMPARE(script.messageTexts(), messages);
        QVERIFY(script.unexpected.isEmpty());
        // Every successful act changes a stored id, active state or password hash, or removes the
        // row. The stored rows therefore stay the same exactly when the act was refused.
        QCOMPARE(TestDb::rows(stored) == before, refusal);
        if (refusal) {
            QCOMPARE(script.messages[0].icon, 1);
            // A refused reset is stopped before the new-password window is ever created.
            QVERIFY(!frm.resetPasswordWindow()); // no password was asked for
        }
        if (!refusal && act == QStringLiteral("reset")) {
            TUsers check;
            QCOMPARE(check.Validate(target, QStringLiteral("Taken#2024"), false), 1);
        }
    }

    // The demo's supervisor a.karimi holds, through "سرپرستان", rights on
    // members that a user administrator lacks. The administrator takes the
    // path that would make him a richer user (a new password for a.karimi,
    // to sign in as him and join "سرپرستان"): its first step is refused and
    // nothing is stored.
    void userAdministratorStaysWithinHisRights()
    {
        // Loads the demo's groups, which define the supervisor account and its group, from the
        // source tree.
        QFile demo(QStringLiteral(TIRVANTA_SOURCE_DIR "/db/demo/21_groups.sql"));
        QVERIFY(demo.open(QIODevice::ReadOnly));
        TestDb::exec(QString::fromUtf8(demo.readAll()));
        const int admin = ProgramFixture::addUser(QStringLiteral("useradmin"), QStringLiteral("UserAdmin#1"), QStringLiteral("مدیر"),
                                                  QStringLiteral("کاربران"), false);
        TestDb::exec(QStringLiteral("INSERT INTO usergroups (groupname) VALUES ('مدیران كاربران');"
                                    "INSERT INTO groupspersons (groupid, pid) SELECT groupid, %1 FROM usergroups WHERE groupname = 'مدیران كاربران';"
                                    "INSERT INTO groupspermissions SELECT groupid, 101, true, true, true, true, true FROM usergroups "
                                    "WHERE groupname = 'مدیران كاربران'").arg(admin));
        signInAs(QStringLiteral("useradmin"), QStringLiteral("UserAdmin#1"));
        const QString stored = QStringLiteral("SELECT pid, userid, accountstatus, passwordhash FROM personnel ORDER BY pid");
        const QString memberships = QStringLiteral("SELECT groupid, pid FROM groupspersons ORDER BY 1, 2");
        const QStringList people = TestDb::rows(stored);
        const QStringList members = TestDb::rows(memberships);

        TDefUsersFrm frm;
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        select(frm, QStringLiteral("a.karimi"));
        ModalScript script;
        script.add(script.ok());
        action(&frm, QStringLiteral("ResetPasswordAction"))->trigger();
        // A single message, with no question first: the refusal comes before the reset is even
        // offered.
        QCOMPARE(script.messageTexts(), QStringList{RicherAccount});
        QVERIFY(!frm.resetPasswordWindow());
        QCOMPARE(TestDb::rows(stored), people);
        QCOMPARE(TestDb::rows(memberships), members);
        // Neither does a direct call of the change (what a window of an older
        // copy would send) pass the server.
        TUsers karimi;
        karimi.Pid = pidOf(QStringLiteral("a.karimi"));
        int passResult = 0;
        // The server's guarded reset refuses the same change on its own, returning VerdictNotHeld,
        // and stores nothing.
        QCOMPARE(karimi.GuardedResetPass(admin, QStringLiteral("Karimi#Taken1"), passResult), int(VerdictNotHeld));
        QCOMPARE(TestDb::rows(stored), people);
    }

    // Two copies of the program: the Administrator takes the rights on users
    // from a user administrator's group while the user administrator's user
    // window is open. His next new password is refused with a message that
    // says why, nothing is stored, and the window, which he may no longer
    // see, closes.
    void rightsTakenAwayMeanwhile()
    {
        const int clerk = ProgramFixture::addUser(QStringLiteral("demoted"), QStringLiteral("Demoted#1"), QStringLiteral("کارمند"),
                                                  QStringLiteral("تنزل"), false);
        ProgramFixture::addUser(QStringLiteral("plainuser"), QStringLiteral("Plain#2024"), QStringLiteral("ساده"),
                                QStringLiteral("کاربر"), false);
        TestDb::exec(QStringLiteral("INSERT INTO usergroups (groupname) VALUES ('منشیها');"
                                    "INSERT INTO groupspersons (groupid, pid) SELECT groupid, %1 FROM usergroups WHERE groupname = 'منشیها';"
                                    "INSERT INTO groupspermissions SELECT groupid, 101, true, true, true, true, true FROM usergroups "
                                    "WHERE groupname = 'منشیها'").arg(clerk));
        signInAs(QStringLiteral("demoted"), QStringLiteral("Demoted#1"));
        // Switching CurUser between two signed-in objects stands for two running copies. The scope
        // guard puts the demoted user back and deletes the other object whatever happens.
        TUsers *demoted = CurUser;
        auto *administrator = new TUsers; // boss, signed in on the other copy
        const auto signedIn = qScopeGuard([&] { CurUser = demoted; delete administrator; });
        QCOMPARE(administrator->Validate(QStringLiteral("boss"), BossPassword, true), 1);

        TDefUsersFrm users; // the user administrator's copy
        users.show();
        QVERIFY(QTest::qWaitForWindowExposed(&users));
        select(users, QStringLiteral("plainuser"));

        CurUser = administrator; // the Administrator's copy
        {
            TDefGroupsFrm groups;
            groups.show();
            QVERIFY(listsSettled(&groups));
            // Selects the group's row in the group window by its name.
            QTableWidget *list = groups.findChild<QTableWidget *>(QStringLiteral("AdvGridListGroups"));
            for (int r = 0; r < list->rowCount(); ++r)
                if (list->item(r, TDefGroupsFrm::GroupNameCol)->text() == QStringLiteral("منشیها"))
                    list->setCurrentCell(r, TDefGroupsFrm::GroupNameCol);
            ModalScript script;
            script.add(script.ok());
            // Removing the group's permissions, once confirmed, leaves the demoted user with no
            // right through any group, as the count below checks.
            action(&groups, QStringLiteral("DelPermissionAction"))->trigger();
            QCOMPARE(script.messageTexts(), QStringList{DeleteQuestion});
        }
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM groupspermissions r JOIN groupspersons m USING (groupid) "
                                               "WHERE m.pid = %1").arg(clerk)).toInt(), 0);

        CurUser = demoted;
        // The demoted copy still believes it may modify, so it offers the reset and reaches the
        // server.
        QVERIFY(CurUser->UserUtils.DefUser.pModify); // as read at sign-in
        const QString stored = QStringLiteral("SELECT pid, userid, accountstatus, passwordhash FROM personnel ORDER BY pid");
        const QStringList before = TestDb::rows(stored);
        ModalScript script;
        script.add(script.ok());
        script.add(typeNewPassword(QStringLiteral("Taken#2024")));
        script.add(script.okAfterShot(QStringLiteral("RightsGone")));
        action(&users, QStringLiteral("ResetPasswordAction"))->trigger();
        // The question and the new password go through in the window; only the server's check
        // refuses, with the rights-gone message.
        QCOMPARE(script.messageTexts(), QStringList({ResetQuestion, RightsGone}));
        QCOMPARE(script.messages.last().icon, 1);
        QVERIFY(script.unexpected.isEmpty());
        QCOMPARE(TestDb::rows(stored), before);
        QVERIFY(!users.isVisible());
        // After the refusal the rights are re-read: reading and modifying are both gone, and the
        // window has closed.
        QVERIFY(!CurUser->UserUtils.DefUser.pRead && !CurUser->UserUtils.DefUser.pModify);
    }

    // Two copies edit one user: the first copy's save stands; the second,
    // whose editor still shows the row as it was, is refused with a message
    // and shows the row as stored; after that it saves. Neither copy blanks
    // what the other stored.
    void twoCopiesEditOneUser()
    {
        const int pid = ProgramFixture::addUser(QStringLiteral("shared"), QStringLiteral("Shared#2024"), QStringLiteral("پری"),
                                                QStringLiteral("نوری"), false);
        const QString row = QStringLiteral("SELECT firstname, emailaddr, telnumber FROM personnel WHERE pid = %1").arg(pid);
        TDefUsersFrm a, b;
        a.show();
        listsSettled(&a);
        b.show();
        listsSettled(&b);
        select(a, QStringLiteral("shared"));
        select(b, QStringLiteral("shared"));
        ModalScript script;

        // Edits one field of the selected user and saves it.
        auto save = [](TDefUsersFrm &frm, const char *field, const QString &text) {
            button(&frm, QStringLiteral("EditBtn"))->click();
            edit(&frm, QLatin1String(field))->setText(text);
            button(&frm, QStringLiteral("OkBtn"))->click();
        };
        save(a, "EditEmailAddr", QStringLiteral("pari@example.org"));
        save(a, "EditTelNumber", QStringLiteral("021-777")); // a copy's own save leaves it current
        QVERIFY(script.messages.isEmpty());
        const QStringList first{QStringLiteral("پری|pari@example.org|021-777")};
        QCOMPARE(TestDb::rows(row), first);

        script.add(script.okAfterShot(QStringLiteral("UserChangedMeanwhile")));
        // Copy b still holds the row as it was first shown, so its save is refused as stale, and
        // the stored row stays as copy a left it.
        save(b, "EditFName", QStringLiteral("پریسا"));
        QCOMPARE(script.messageTexts(), QStringList{Stale});
        QCOMPARE(script.messages[0].icon, 1);
        QCOMPARE(TestDb::rows(row), first);
        QVERIFY(edit(&b, QStringLiteral("EditUserID"))->isReadOnly());
        // The refusal reloads b's editor and grid from the database, including a's new telephone.
        QCOMPARE(edit(&b, QStringLiteral("EditFName"))->text(), QStringLiteral("پری"));
        QCOMPARE(edit(&b, QStringLiteral("EditEmailAddr"))->text(), QStringLiteral("pari@example.org"));
        const int bRow = rowOf(b.grid(), QStringLiteral("shared"));
        QCOMPARE(b.grid()->item(bRow, TDefUsersFrm::ColTelNumber)->text(), QStringLiteral("021-777"));

        // The same edit now succeeds without any message. Only the first name changes and a's
        // values stay.
        save(b, "EditFName", QStringLiteral("پریسا"));
        QCOMPARE(script.messages.size(), 1);
        QCOMPARE(TestDb::rows(row), QStringList{QStringLiteral("پریسا|pari@example.org|021-777")});
    }

    // A user with records in the activity log is not deleted.
    void userWithHistoryIsKept()
    {
        const int pid = ProgramFixture::addUser(QStringLiteral("hist"), QStringLiteral("Hist#2024"), QStringLiteral("علی"),
                                                QStringLiteral("کریمی"), false);
        // One log entry made by the person counts as history.
        TestDb::exec(QStringLiteral("INSERT INTO logging (pid, logform, logaction) VALUES (%1, 1, 1)").arg(pid));
        TDefUsersFrm frm;
        listsSettled(&frm);
        frm.show();
        listsSettled(&frm);
        select(frm, QStringLiteral("hist"));
        const int rows = frm.grid()->rowCount();
        const int deletes = ProgramFixture::logEntries(m_boss, 101, 5);
        ModalScript script;
        script.add(script.ok());
        // Two OKs: one for the delete question and one for the refusal that follows it.
        script.add(script.ok());
        button(&frm, QStringLiteral("DelBtn"))->click();
        QCOMPARE(script.messageTexts(), QStringList({DeleteQuestion, HistoryRefusal}));
        QCOMPARE(frm.grid()->rowCount(), rows);
        QCOMPARE(pidOf(QStringLiteral("hist")), pid);
        QCOMPARE(ProgramFixture::logEntries(m_boss, 101, 5), deletes);
    }

    // "Administrator" is refused before any question. After a user is added
    // the selection, the editor and Delete all name the new user.
    void administratorGuard()
    {
        TDefUsersFrm frm;
        listsSettled(&frm);
        frm.show();
        listsSettled(&frm);
        select(frm, QStringLiteral("Administrator"));
        ModalScript script;
        script.add(script.ok());
        button(&frm, QStringLiteral("DelBtn"))->click();
        // Deleting Administrator is refused with this single message, before any question is
        // asked.
        QCOMPARE(script.messageTexts(), QStringList{QStringLiteral("مجاز به حذف این كاربر نمیباشید.")});
        QVERIFY(pidOf(QStringLiteral("Administrator")) > 0);

        addUser(frm, {QStringLiteral("temp1"), QStringLiteral("Temp#2024"), {}});
        const int temp = pidOf(QStringLiteral("temp1"));
        // After the add, the selection, the editor and the following Delete all refer to the new
        // user.
        QCOMPARE(frm.currentUser().UserID, QStringLiteral("temp1"));
        QCOMPARE(edit(&frm, QStringLiteral("EditUserID"))->text(), QStringLiteral("temp1"));
        script.add(script.ok());
        button(&frm, QStringLiteral("DelBtn"))->click();
        // The question appears this time, and the user deleted is temp1, not Administrator.
        QCOMPARE(script.messages.last().text, DeleteQuestion);
        QCOMPARE(pidOf(QStringLiteral("temp1")), 0);
        QVERIFY(pidOf(QStringLiteral("Administrator")) > 0);
        QCOMPARE(lastLogText(m_boss, 101, 5), QString::number(temp) + QStringLiteral(" | temp1"));
    }

    // Another user's new password: each answer of the server has its message;
    // only a change is logged, with text B.
    void resetPassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("policy"); // the program's copy of the policy applies
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("message");
        QTest::newRow("changed") << "Reset#2024" << true << "" << Changed;
        // With the program's policy off, the two-character password reaches the server, which
        // refuses it.
        QTest::newRow("server finds it short") << "ab" << false << "" << ServerTooShort;
        // Each target is created with "Nima#2024", so reusing it hits the history.
        QTest::newRow("used before") << "Nima#2024" << true << "" << UsedBefore;
        QTest::newRow("server fails") << "Reset#2025" << true
                                      << QStringLiteral("REVOKE EXECUTE ON FUNCTION %1 FROM tirvanta_app").arg(ResetPassSignature)
                                      << CannotChange;
    }

    void resetPassword()
    {
        QFETCH(QString, password);
        QFETCH(bool, policy);
        QFETCH(QString, before);
        QFETCH(QString, message);
        static int serial = 0;
        const QString userId = QStringLiteral("nima%1").arg(++serial);
        const int pid = ProgramFixture::addUser(userId, QStringLiteral("Nima#2024"), QStringLiteral("نیما"),
                                                QStringLiteral("یوسفی"), false);
        if (!policy) {
            SysParams->PasswordLenght = 0;
            SysParams->PasswordComplex = false;
        }
        if (!before.isEmpty())
            TestDb::exec(before);
        const auto restore = qScopeGuard([] {
            TestDb::exec(QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO tirvanta_app").arg(ResetPassSignature));
        });
        const int changes = ProgramFixture::logEntries(m_boss, 101, 4);

        TDefUsersFrm frm;
        listsSettled(&frm);
        frm.show();
        listsSettled(&frm);
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        select(frm, userId);
        ModalScript script;
        // Answers the question, then types the password in the reset window, then answers the
        // server's message.
        script.add(script.ok());
        script.add(typeNewPassword(password));
        script.add(script.ok());
        action(&frm, QStringLiteral("ResetPasswordAction"))->trigger();
        QCOMPARE(script.messageTexts(), QStringList({QStringLiteral("آیا با تغییر كلمه رمز كاربر موافق هستید؟"), message}));
        // The question is shown with the icon code 4.
        QCOMPARE(script.messages[0].icon, 4);
        QVERIFY(script.unexpected.isEmpty());
        const bool changed = message == Changed;
        QCOMPARE(ProgramFixture::logEntries(m_boss, 101, 4), changes + (changed ? 1 : 0));
        if (changed)
            QCOMPARE(lastLogText(m_boss, 101, 4), QStringLiteral("تغییر كلمه رمز برای ") + userId + QStringLiteral(" | ") + QString::number(pid));
        TUsers check;
        QCOMPARE(check.Validate(userId, changed ? password : QStringLiteral("Nima#2024"), false), 1);
        // The reset window keeps no password once it has been used, whatever the server answered.
        QVERIFY(frm.resetPasswordWindow()->password().isEmpty()); // not kept once used
    }

    // No inactive user: count 0, one empty row without an icon, nothing to change.
    void inactiveFilterWithNone()
    {
        // Activates every user, so the inactive filter finds none.
        TestDb::exec(QStringLiteral("UPDATE personnel SET accountstatus = true WHERE NOT accountstatus"));
        TDefUsersFrm frm;
        listsSettled(&frm);
        frm.show();
        listsSettled(&frm);
        action(&frm, QStringLiteral("ShowInactiveUserItem"))->trigger();
        listsSettled(&frm);
        QVERIFY(action(&frm, QStringLiteral("ShowInactiveUserItem"))->isChecked());
        QVERIFY(!action(&frm, QStringLiteral("ShowActiveUserItem"))->isChecked());
        QCOMPARE(frm.windowTitle(), QStringLiteral("لیست كاربران غیرفعال سیستم     تعداد: 0"));
        QCOMPARE(frm.grid()->rowCount(), 1);
        // Every cell of the placeholder row is empty, and no user is loaded to edit or delete.
        for (int c = 0; c < TDefUsersFrm::ColumnCount; ++c)
            QVERIFY(frm.grid()->item(0, c)->text().isEmpty());
        QVERIFY(frm.grid()->item(0, TDefUsersFrm::ColGender)->icon().isNull());
        QVERIFY(edit(&frm, QStringLiteral("EditUserID"))->text().isEmpty());
        QVERIFY(!button(&frm, QStringLiteral("EditBtn"))->isEnabled());
        QVERIFY(!button(&frm, QStringLiteral("DelBtn"))->isEnabled());

        action(&frm, QStringLiteral("ShowAllUserItem"))->trigger();

        listsSettled(&frm);
        const QString all = TestDb::scalar(QStringLiteral("SELECT count(*) FROM personnel"));
        // The all-users title counts every personnel row, active or not.
        QCOMPARE(frm.windowTitle(), QStringLiteral("لیست كلیه كاربران سیستم     تعداد: ") + all);
    }

    // The search line selects the first row holding the text; Enter the next.
    void searchLine()
    {
        // Both ids contain "find.". The search must land on find.one first, so it has to come
        // before find.two in the grid.
        ProgramFixture::addUser(QStringLiteral("find.one"), QStringLiteral("Find#2024"), QStringLiteral("هدی"),
                                QStringLiteral("جستجو"), false);
        ProgramFixture::addUser(QStringLiteral("find.two"), QStringLiteral("Find#2024"), QStringLiteral("هادی"),
                                QStringLiteral("جستجو"), false);
        TDefUsersFrm frm;
        listsSettled(&frm);
        frm.show();
        listsSettled(&frm);
        QLineEdit *search = edit(&frm, QStringLiteral("AdvGridListSearch"));
        search->setFocus();
        // Typing uppercase still finds the lowercase ids, so the match ignores letter case.
        QTest::keyClicks(search, QStringLiteral("FIND."));
        QCOMPARE(frm.currentUser().UserID, QStringLiteral("find.one"));
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(frm.currentUser().UserID, QStringLiteral("find.two"));
        QCOMPARE(edit(&frm, QStringLiteral("EditUserID"))->text(), QStringLiteral("find.two"));
    }

    // A user that is gone when selected leaves nothing in the editor to save.
    void vanishedUser()
    {
        const int pid = ProgramFixture::addUser(QStringLiteral("gone"), QStringLiteral("Gone#2024"), QStringLiteral("رضا"),
                                                QStringLiteral("امینی"), false);
        TDefUsersFrm frm;
        listsSettled(&frm);
        frm.show();
        listsSettled(&frm);
        // Boss is selected first, so that selecting "gone" later is a change of selection that
        // reads the deleted user from the database.
        select(frm, QStringLiteral("boss"));
        TestDb::exec(QStringLiteral("DELETE FROM personnel WHERE pid = %1").arg(pid));
        select(frm, QStringLiteral("gone"));
        QVERIFY(edit(&frm, QStringLiteral("EditUserID"))->text().isEmpty());
        QVERIFY(!button(&frm, QStringLiteral("EditBtn"))->isEnabled());
        QVERIFY(!button(&frm, QStringLiteral("DelBtn"))->isEnabled());
        QVERIFY(!action(&frm, QStringLiteral("ResetPasswordAction"))->isEnabled());
    }

    // Rights of facility 101 → the commands the window offers.
    void rights_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<bool>("remove");
        QTest::newRow("none") << false << false << false;
        QTest::newRow("write") << true << false << false;
        QTest::newRow("modify") << false << true << false;
        QTest::newRow("delete") << false << false << true;
        QTest::newRow("all") << true << true << true;
    }

    void rights()
    {
        QFETCH(bool, write);
        QFETCH(bool, modify);
        QFETCH(bool, remove);
        // The rights are set in memory before the window is built, with reading always on and the
        // fifth field off.
        CurUser->UserUtils.DefUser = TPermission{true, write, modify, remove, false};
        TDefUsersFrm frm;
        listsSettled(&frm);
        frm.show();
        listsSettled(&frm);
        const QList<QPair<QString, bool>> buttons = {{"NewBtn", write}, {"EditBtn", modify}, {"DelBtn", remove}};
        for (const auto &[name, on] : buttons) {
            // A command the user has no right to is both hidden and disabled.
            QCOMPARE(button(&frm, name)->isVisible(), on);
            QCOMPARE(button(&frm, name)->isEnabled(), on);
        }
        QCOMPARE(action(&frm, QStringLiteral("ResetPasswordAction"))->isVisible(), modify);
        QCOMPARE(action(&frm, QStringLiteral("ViewPermissionsAction"))->isVisible(), modify);
        QVERIFY(action(&frm, QStringLiteral("ShowAllUserItem"))->isVisible()); // the filter needs no right
    }

    // Enter walks the editor; the keyboard follows the fields.
    void keysAndKeyboard()
    {
        TDefUsersFrm frm;
        listsSettled(&frm);
        frm.show();
        listsSettled(&frm);
        frm.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frm));
        // Showing the window asks once for the Persian layout.
        QCOMPARE(KeyboardSwitcher::requests(), QList<quint32>{KeyboardSwitcher::Persian}); // on showing

        KeyboardSwitcher::clearRequests();
        // New puts the focus on the user id, which starts the Enter walk.
        button(&frm, QStringLiteral("NewBtn"))->click(); // focus to the user id
        const QStringList path = {"EditUserID", "EditFName", "EditLName", "EditEmailAddr", "EditTelNumber"};
        for (int i = 0; i + 1 < path.size(); ++i) {
            QCOMPARE(QApplication::focusWidget()->objectName(), path[i]);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        // Enter stops moving at the telephone field, so the password field is focused by hand.
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("EditTelNumber"));
        edit(&frm, QStringLiteral("EditPass"))->setFocus();
        QTest::keyClick(edit(&frm, QStringLiteral("EditPass")), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("EditPassConfirm"));
        QTest::keyClick(edit(&frm, QStringLiteral("EditPassConfirm")), Qt::Key_Return);
        // Enter on the confirmation moves the focus to OK.
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("OkBtn"));

        const quint32 fa = KeyboardSwitcher::Persian, en = KeyboardSwitcher::EnglishUS;
        // User id in, out; first name in; e-mail in, out; password, confirmation.
        QCOMPARE(KeyboardSwitcher::requests(), QList<quint32>({en, fa, fa, en, fa, en, en}));
        // Cancel leaves the editor so the window does not stay in New mode.
        button(&frm, QStringLiteral("CancelBtn"))->click();
    }
};

TIRVANTA_TEST_MAIN(TstDefUsers)
#include "tst_defusers.moc"
