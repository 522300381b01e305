// The program-wide helpers: key filters, the date mask, password make-up,
// settings kinds in both scopes, date conversion errors, service state,
// cursor, keyboard switch, the private folder.
#include "TestMain.h"
#include "AppCursor.h"
#include "Clock.h"
#include "General.h"
#include "KeyboardSwitcher.h"
#include "PrivateDir.h"
#include "ServiceController.h"
#include "Settings.h"
#include "SystemVersion.h"
#include "UnitDueDate.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Both settings files sit in m_dir for the whole run, because initTestCase sets their paths once
// and not before each test.
class TstGeneral : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // DateMaskKey is expected to set the key to QChar(0) once it has dealt with it, whether it
    // took or refused it. A key left as it was turns the result into the marker text, so that case
    // fails visibly instead of passing.
    static QString typeKeys(QString text, const QString &keys)
    {
        for (QChar key : keys) {
            text = DateMaskKey(key, text);
            if (key != QChar(0))
                return QStringLiteral("<key not consumed>");
        }
        return text;
    }

private Q_SLOTS:
    // Runs once. Every settings test below writes to these two files, including user and system
    // values that are later read together.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("TIRVANTA_USER_SETTINGS", QFile::encodeName(m_dir.filePath(QStringLiteral("user.ini"))));
        qputenv("TIRVANTA_SYSTEM_SETTINGS", QFile::encodeName(m_dir.filePath(QStringLiteral("system.ini"))));
    }

    // Drops the fake systemctl runner, the reported system version and the fixed clock after each
    // test, so a fake never leaks into the next one.
    void cleanup()
    {
        ServiceController::setRunner({});
        SystemVersion::setReported({});
        Clock::reset();
    }

    void dateMask_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("expected");
        // The mask inserts the slashes itself: 1403 gets '/', then 05 gets '/', then 12, giving
        // 1403/05/12.
        QTest::newRow("eight digits make a date") << "" << "14030512" << "1403/05/12";
        QTest::newRow("a full date takes no more") << "1403/05/12" << "3" << "1403/05/12";
        // Backspace removes only the last digit and keeps the separator before it.
        QTest::newRow("backspace after a separator") << "1403/0" << "\b" << "1403/";
        QTest::newRow("backspace on empty") << "" << "\b" << "";
        QTest::newRow("backspace on a full date") << "1403/05/12" << "\b" << "1403/05/1";
        QTest::newRow("first year digit at most 2") << "" << "5" << "";
        // A second year digit of 5 is refused, so the text stays "1"; 9 is accepted in the next
        // row.
        QTest::newRow("second year digit 3,4,9,0") << "1" << "5" << "1";
        QTest::newRow("second year digit 9") << "1" << "9" << "19";
        QTest::newRow("month after 1 at most 2") << "1403/1" << "3" << "1403/1";
        QTest::newRow("month 12") << "1403/1" << "2" << "1403/12";
        QTest::newRow("month after 0 any digit") << "1403/0" << "9" << "1403/09";
        QTest::newRow("month first digit 0 or 1") << "1403" << "2" << "1403";
        // After a lone separator the month digit is appended directly, with no second slash.
        QTest::newRow("month typed after a lone separator") << "1403/" << "1" << "1403/1";
        QTest::newRow("day first digit at most 3") << "1403/05" << "4" << "1403/05";
        QTest::newRow("day after 3 is 0 or 1") << "1403/05/3" << "2" << "1403/05/3";
        QTest::newRow("day 31") << "1403/05/3" << "1" << "1403/05/31";
        QTest::newRow("day after 2 any digit") << "1403/05/2" << "9" << "1403/05/29";
        QTest::newRow("letters never pass") << "140" << "a" << "140";
        QTest::newRow("a typed slash is refused") << "1403" << "/" << "1403";
        // The limits compare codes, so "-" and "," pass "at most 2".
        QTest::newRow("minus passes the first limit") << "" << "-" << "-";
        // The mask adds the day's separator before it places the comma.
        QTest::newRow("comma passes the day limit") << "1403/05" << "," << "1403/05/,";
    }

    void dateMask()
    {
        QFETCH(QString, text);
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        QCOMPARE(typeKeys(text, keys), expected);
    }

    void keyAllowed_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("allowed");
        QTest::addColumn<QString>("refused");
        // Kind 1 refuses the Persian digit and '/', which kind 2 accepts; kind 2 refuses only
        // ASCII digits.
        QTest::newRow("1 numbers and lists") << 1 << "0789-,\b\r\x1b" << "a.+ ۱/";
        QTest::newRow("2 no digits") << 2 << "aZ.-ب۱\b" << "0159";
        QTest::newRow("3 anything") << 3 << "a1/.-" << "";
        // Kind 4 takes the decimal point but not the comma or minus that kind 1 takes.
        QTest::newRow("4 decimals") << 4 << "09.\b" << ",-a";
        QTest::newRow("0 anything") << 0 << "a1/.-" << "";
        QTest::newRow("other anything") << 7 << "a1/" << "";
    }

    // Each character is checked on its own. The message shows its code in hex, padded with spaces
    // to width 4, so backspace reads "U+   8".
    void keyAllowed()
    {
        QFETCH(int, kind);
        QFETCH(QString, allowed);
        QFETCH(QString, refused);
        for (QChar key : allowed)
            QVERIFY2(IsKeyAllowed(kind, key), qPrintable(QStringLiteral("refused U+%1").arg(key.unicode(), 4, 16)));
        for (QChar key : refused)
            QVERIFY2(!IsKeyAllowed(kind, key), qPrintable(QStringLiteral("allowed U+%1").arg(key.unicode(), 4, 16)));
    }

    // The rows need a letter, a digit and a third kind of character in any order. Punctuation (!,
    // ., ،, «) and the soft hyphen count as the third kind; symbols ($, +, =, ~, ^, `, |, <, >) do
    // not.
    void complexPassword_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("complex");
        QTest::newRow("letter digit mark") << "a1!" << true;
        QTest::newRow("digit first") << "1!a" << true;
        QTest::newRow("dollar is a symbol") << "abc$123" << false;
        QTest::newRow("symbols only") << "ab12+=~^`|<>" << false;
        QTest::newRow("letters alone") << "abcdef" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("Persian letters, digits and comma") << "رمز۱۲،" << true;
        QTest::newRow("Arabic-Indic digit") << "pass\u0663." << true;
        QTest::newRow("soft hyphen counts") << "a1\u00AD" << true;
        QTest::newRow("guillemet counts") << "a1\u00AB" << true;
        // Superscript two is a number but not a decimal digit, so "a²!" lacks a digit.
        QTest::newRow("superscript two is no digit") << "a\u00B2!" << false;
        // The digit is a surrogate pair in UTF-16, so the check has to treat the pair as one
        // character to find it.
        QTest::newRow("digit outside the basic plane") << QString::fromUcs4(U"a!\U0001D7CE") << true;
    }

    void complexPassword()
    {
        QFETCH(QString, text);
        QFETCH(bool, complex);
        QCOMPARE(IsComplexPassword(text), complex);
    }

    // Values keep their kind; a read of the other kind gives the missing value.
    void settingsKinds()
    {
        WriteRegString(QStringLiteral("Theme"), QStringLiteral("3"));
        WriteRegBool(QStringLiteral("EnterPassInExit"), true);
        WriteRegBool(QStringLiteral("Off"), false);
        QCOMPARE(ReadRegString(QStringLiteral("Theme")), QStringLiteral("3"));
        // "3" was stored as text, so an integer read gives -1 and a bool read gives false, even
        // though the text looks numeric.
        QCOMPARE(ReadRegInteger(QStringLiteral("Theme")), -1);
        QCOMPARE(ReadRegBool(QStringLiteral("Theme")), false);
        QCOMPARE(ReadRegBool(QStringLiteral("EnterPassInExit")), true);
        // A stored true reads as integer 1 and as an empty string.
        QCOMPARE(ReadRegInteger(QStringLiteral("EnterPassInExit")), 1);
        QCOMPARE(ReadRegString(QStringLiteral("EnterPassInExit")), QString());
        QCOMPARE(ReadRegBool(QStringLiteral("Off")), false);
        QCOMPARE(ReadRegInteger(QStringLiteral("Off")), 0);
        // A missing key gives an empty string, -1 and false, the same values as a read of the
        // wrong kind.
        QCOMPARE(ReadRegString(QStringLiteral("Missing")), QString());
        QCOMPARE(ReadRegInteger(QStringLiteral("Missing")), -1);
        QCOMPARE(ReadRegBool(QStringLiteral("Missing")), false);

        // A text rewritten as a number is a number only.
        WriteServiceRegString(QStringLiteral("ComPortNo"), QStringLiteral("2"));
        // Writing an integer under the same key replaces the text, so the string read that follows
        // comes back empty.
        WriteServiceRegInteger(QStringLiteral("ComPortNo"), 5);
        QCOMPARE(ReadServiceRegString(QStringLiteral("ComPortNo")), QString());
        QCOMPARE(Settings::readInteger(Settings::Scope::System, QStringLiteral("ComPortNo")), 5);
        // The integer 5 reads as bool true.
        QCOMPARE(Settings::readBool(Settings::Scope::System, QStringLiteral("ComPortNo")), true);
        WriteServiceRegString(QStringLiteral("ServiceStatus"), QStringLiteral("Installed"));
        QCOMPARE(ReadServiceRegString(QStringLiteral("ServiceStatus")), QStringLiteral("Installed"));

        // The two scopes are apart.
        QCOMPARE(ReadRegString(QStringLiteral("ServiceStatus")), QString());
        // ComPortNo lives only in the system scope, so the user read gives the missing value.
        QCOMPARE(ReadRegInteger(QStringLiteral("ComPortNo")), -1);
        QCOMPARE(ReadServiceRegString(QStringLiteral("Theme")), QString());

        // The install folder goes to the user scope under InstallDir, spaces and Persian letters
        // intact.
        SaveInstallDir(QStringLiteral("/opt/جای برنامه"));
        QCOMPARE(ReadRegString(QStringLiteral("InstallDir")), QStringLiteral("/opt/جای برنامه"));
    }

    // A store that cannot be written (here: its folder would have to be made
    // below a plain file) takes nothing and says nothing.
    void settingsUnwritable()
    {
        const QString blocker = m_dir.filePath(QStringLiteral("plain-file"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QByteArray saved = qgetenv("TIRVANTA_SYSTEM_SETTINGS");
        // Points the system file below the plain file, where no folder can be made.
        qputenv("TIRVANTA_SYSTEM_SETTINGS", QFile::encodeName(blocker + QStringLiteral("/etc/TirvantaSys.ini")));
        WriteServiceRegString(QStringLiteral("ServiceStatus"), QStringLiteral("Installed"));
        WriteServiceRegInteger(QStringLiteral("Parity"), 2);
        // After the failed writes, reads give the missing values: nothing is kept in memory in
        // place of the file.
        QCOMPARE(ReadServiceRegString(QStringLiteral("ServiceStatus")), QString());
        QCOMPARE(Settings::readInteger(Settings::Scope::System, QStringLiteral("Parity")), -1);
        // The plain file is still empty, so nothing was written into it either.
        QCOMPARE(QFileInfo(blocker).size(), 0);
        // Puts the working system path back so later tests can write again.
        qputenv("TIRVANTA_SYSTEM_SETTINGS", saved);
    }

    void persianToGregorian()
    {
        const QDateTime now(QDate(2024, 7, 1), QTime(10, 30));
        Clock::setFixed(now);
        // An empty string gives a null date and throws nothing.
        QVERIFY(PersianToGregorian(QString()).isNull());
        QCOMPARE(PersianToGregorian(QStringLiteral("1403/1/1")), now);
        // The last day of 1403 is 20 March 2025, at midnight.
        QCOMPARE(PersianToGregorian(QStringLiteral("1403/12/30")), QDateTime(QDate(2025, 3, 20), QTime(0, 0)));
        // The time of day is dropped and the parts are zero-padded: 21 March 2025 at 23:59 is
        // 1404/01/01.
        QCOMPARE(GregorianToPersian(QDateTime(QDate(2025, 3, 21), QTime(23, 59))), QStringLiteral("1404/01/01"));
        // Letters, a stray sign or a string with no slashes each throw EConvertError.
        for (const char *bad : {"14a3/01/01", "1403/x1/01", "1403/01/-_", "abcdefghij"})
            QVERIFY_THROWS_EXCEPTION(EConvertError, PersianToGregorian(QLatin1String(bad)));
    }

    void serviceState_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("state");
        // The expected states: 0 for an unknown unit or no answer, 1 stopped or failed, 2
        // starting, 3 stopping, 4 running.
        QTest::newRow("unknown unit") << QByteArray("LoadState=not-found\nActiveState=inactive\n") << 0 << 0;
        QTest::newRow("running") << QByteArray("LoadState=loaded\nActiveState=active\n") << 0 << 4;
        QTest::newRow("stopped") << QByteArray("LoadState=loaded\nActiveState=inactive\n") << 0 << 1;
        // The order of the two lines in the output does not matter.
        QTest::newRow("failed") << QByteArray("ActiveState=failed\nLoadState=loaded\n") << 0 << 1;
        QTest::newRow("starting") << QByteArray("LoadState=loaded\nActiveState=activating\n") << 0 << 2;
        QTest::newRow("stopping") << QByteArray("LoadState=loaded\nActiveState=deactivating\n") << 0 << 3;
        // A non-zero exit code gives 0, whatever was printed.
        QTest::newRow("systemctl refused") << QByteArray() << 1 << 0;
        QTest::newRow("nothing said") << QByteArray() << 0 << 0;
    }

    void serviceState()
    {
        QFETCH(QByteArray, output);
        QFETCH(int, exitCode);
        QFETCH(int, state);
        QStringList asked;
        // The fake runner keeps the arguments it was given and answers with this row's output and
        // exit code.
        ServiceController::setRunner([&](const QStringList &arguments) {
            asked = arguments;
            ServiceController::Result result;
            result.finished = true;
            result.exitCode = exitCode;
            result.output = output;
            return result;
        });
        // An empty host name means this machine.
        QCOMPARE(GetServiceState(QString(), QStringLiteral("VelmoraTirvantaService")), state);
        // Only state 4 counts as running.
        QCOMPARE(IsServiceRunning(QString(), QStringLiteral("VelmoraTirvantaService")), state == 4);
        // The unit name comes last, after "--", which ends the options, and gets the .service
        // suffix: VelmoraTirvantaService becomes VelmoraTirvantaService.service.
        QCOMPARE(asked.mid(asked.size() - 2),
                 QStringList({QStringLiteral("--"), QStringLiteral("VelmoraTirvantaService.service")}));
    }

    // Names that are not plain unit names, and other machines, are never
    // passed to systemctl; a stuck or missing systemctl gives 0.
    void serviceStateNotAsked()
    {
        int calls = 0;
        ServiceController::setRunner([&](const QStringList &) {
            ++calls;
            return ServiceController::Result{true, 0, "LoadState=loaded\nActiveState=active\n", {}};
        });
        // A name with a space and a leading dash, a name with a semicolon, an empty name and
        // another host each return 0 without calling the runner.
        QCOMPARE(GetServiceState(QString(), QStringLiteral("-H evil")), 0);
        QCOMPARE(GetServiceState(QString(), QStringLiteral("a;b")), 0);
        QCOMPARE(GetServiceState(QString(), QString()), 0);
        QCOMPARE(GetServiceState(QStringLiteral("other-host.example"), QStringLiteral("VelmoraTirvantaService")), 0);
        QCOMPARE(calls, 0);
        // "localhost" counts as this machine and reaches the runner.
        QCOMPARE(GetServiceState(QStringLiteral("localhost"), QStringLiteral("VelmoraTirvantaService")), 4);

        // The program becomes sleep, with a limit of 200, so the call to systemctl runs "sleep 30"
        // and comes back unfinished instead of waiting for it.
        ServiceController::setRunner(ServiceController::processRunner(QStringLiteral("sleep"), 200));
        const ServiceController::Result stuck = ServiceController::systemctl({QStringLiteral("30")});
        QVERIFY(!stuck.finished);
        // When the program cannot be started, the state is 0.
        ServiceController::setRunner(ServiceController::processRunner(QStringLiteral("/nonexistent/systemctl")));
        QCOMPARE(GetServiceState(QString(), QStringLiteral("VelmoraTirvantaService")), 0);
    }

    // The real systemctl: an unknown unit gives 0, with or without systemd.
    void serviceStateReal()
    {
        // Runs the real systemctl. A unit that cannot exist gives 0 whether systemd is present or
        // not.
        QCOMPARE(GetServiceState(QString(), QStringLiteral("tirvanta-no-such-unit-4711")), 0);
        QVERIFY(!IsServiceRunning(QString(), QStringLiteral("tirvanta-no-such-unit-4711")));
    }

    void windowsVersion()
    {
        // With no reported version the value is 10.0. A reported minor of 2 adds 0.02, so 6.2
        // gives 6.02 and 6.3 gives 6.03.
        QCOMPARE(GetWindowsVersion(), 10.0);
        SystemVersion::setReported({6, 2});
        QCOMPARE(GetWindowsVersion(), 6.02);
        SystemVersion::setReported({6, 3});
        QCOMPARE(GetWindowsVersion(), 6.03);
    }

    void cursor()
    {
        // Two busy calls are undone by one normal call: the busy state does not count calls, and
        // no override cursor is left.
        BusyCursor();
        BusyCursor();
        QVERIFY(AppCursor::isBusy());
        NormalCursor();
        QVERIFY(!AppCursor::isBusy());
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void keyboardLayout()
    {
        // Layouts 2 and 1 each record their own request value.
        SetKeyboardLayout(2);
        QCOMPARE(KeyboardSwitcher::lastRequest(), 0x04090409u);
        SetKeyboardLayout(1);
        QCOMPARE(KeyboardSwitcher::lastRequest(), 0x04290429u);
        const int count = KeyboardSwitcher::requestCount();
        // Layout 3 sends no request, so the count stays the same.
        SetKeyboardLayout(3);
        QCOMPARE(KeyboardSwitcher::requestCount(), count);
    }

    void privateFolder()
    {
        // An unset variable and an empty one differ, so each variable is set again only if it was
        // set before, and unset otherwise.
        const auto restore = [](const char *name, const QByteArray &value, bool was) {
            was ? void(qputenv(name, value)) : void(qunsetenv(name));
        };
        const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        const bool hadCache = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
        const QString runtime = m_dir.filePath(QStringLiteral("runtime"));
        const QString cache = m_dir.filePath(QStringLiteral("cache"));
        QVERIFY(QDir().mkpath(runtime));
        ::chmod(QFile::encodeName(runtime).constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));

        const QString dir = PrivateDir::path();
        // The path ends with a slash.
        QCOMPARE(dir, runtime + QStringLiteral("/TirvantaSys/"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(dir).constData(), &st), 0);
        // The private folder itself is made with mode 0700.
        QCOMPARE(st.st_mode & 0777, 0700u);
        // tempPath gives the folder when the size passed is at least the folder's length, here
        // exactly equal, and an empty string when it is one short.
        QCOMPARE(PrivateDir::tempPath(dir.size()), dir);
        QCOMPARE(PrivateDir::tempPath(dir.size() - 1), QString());

        // A runtime folder others may enter is not used; nor is a link
        // planted where the private folder should be.
        ::chmod(QFile::encodeName(runtime).constData(), 0755);
        // Once others may enter the runtime folder, the cache folder is used instead.
        QCOMPARE(PrivateDir::path(), cache + QStringLiteral("/TirvantaSys/"));
        ::chmod(QFile::encodeName(runtime).constData(), 0700);
        QVERIFY(QDir(runtime + QStringLiteral("/TirvantaSys")).removeRecursively());
        // A link stands where the private folder was, so the cache folder is chosen again.
        QVERIFY(QFile::link(m_dir.path(), runtime + QStringLiteral("/TirvantaSys")));
        QCOMPARE(PrivateDir::path(), cache + QStringLiteral("/TirvantaSys/"));

        // Puts both variables back as they were before the test.
        restore("XDG_RUNTIME_DIR", savedRuntime, hadRuntime);
        restore("XDG_CACHE_HOME", savedCache, hadCache);
    }
};

TIRVANTA_TEST_MAIN(TstGeneral)
#include "tst_general.moc"
