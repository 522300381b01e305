// The settings, Asterisk settings, backup and about windows against the real
// server: what OK stores and logs, what a cancel leaves, the failures with
// their messages and no log row, the theme's way to the main window, and a
// backup folder that must never reach a shell.
#include "TestMain.h"
#include "Widgets.h"
#include "shell/AboutUnit.h"
#include "shared/Application.h"
#include "settings/AsteriskSettingsUnit.h"
#include "General.h"
#include "ImageModuleUnit.h"
#include "KeyboardSwitcher.h"
#include "shell/MainUnit.h"
#include "ModalScript.h"
#include "Opener.h"
#include "ProgramFixture.h"
#include "settings/SelectBackupPath.h"
#include "settings/SettingsUnit.h"
#include "TestDb.h"
#include "UnitSecurity.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"
#include "shell/WindowHost.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <pwd.h>
#include <unistd.h>

namespace {

// User id given to the current user in initTestCase; logRows filters on it, so only log rows
// written by the windows under test are counted.
constexpr int Pid = 9;

QLineEdit *edit(QObject *w, const QString &name) { return child<QLineEdit>(w, name); }
void click(QObject *w, const QString &name) { child<QPushButton>(w, name)->click(); }

// Counts the log rows for this test's user with the form and action codes the settings windows
// write and the exact description. Both values are spliced into the SQL with arg(), so desc is
// meant to be one of the constant texts below. After init empties the table, OK gives 1 and a
// refusal or failure gives 0.
int logRows(const QString &desc)
{
    return TestDb::scalar(QStringLiteral("SELECT count(*) FROM logging WHERE pid = %1 AND logform = 115 AND "
                                         "logaction = 4 AND logdesc = '%2'").arg(Pid).arg(desc)).toInt();
}

// Exact descriptions the settings window and the Asterisk window write to the log on a successful
// OK.
const QString SettingsLog = QStringLiteral("تغییر در تنظیمات سیستم");
const QString AsteriskLog = QStringLiteral("تغییر در تنظیمات ارتباط با سرور Asterisk.");

// The single folder from backupconfig under which the server will write a dump, as the
// refused-folder message in backupRefusals_data states.
QString backupRoot()
{
    return TestDb::scalar(QStringLiteral("SELECT root FROM backupconfig"));
}

// A fresh folder under the backup root that the server's user may write to.
QString backupFolder(const QString &name)
{
    const QString path = backupRoot() + u'/' + name;
    // Anything left from an earlier run is removed first, so the entryList and isEmpty checks see
    // only what this test wrote.
    QDir(path).removeRecursively();
    if (!QDir().mkpath(path))
        qFatal("cannot make the backup folder");
    // Only when running as root is the folder handed to the postgres account, so that the server
    // can write the dump into it. A missing account or a failed chown stops the whole run instead
    // of failing later with a vaguer message.
    if (geteuid() == 0)
        if (const passwd *pg = getpwnam("postgres"); !pg || chown(QFile::encodeName(path).constData(), pg->pw_uid, pg->pw_gid) != 0)
            qFatal("cannot hand the backup folder to the server's user");
    return path;
}

} // namespace

// Drives the settings, Asterisk, backup, about and main windows against a database made in
// initTestCase. m_dir holds temporary pictures and files and also serves as TempPath, so the logo
// copy lands there.
class TstSettingsWindows : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The facility record is reset before the flags are set, so no right from a previous test or
    // data row carries over. Read access to system management is always granted; the two modify
    // flags decide OK and the Asterisk command, as settingsCommandsFollowSwitchAndRights checks.
    void setRights(bool systemModify, bool asteriskModify)
    {
        CurUser->UserUtils = TFacility();
        CurUser->UserUtils.SystemManagement.pRead = true;
        CurUser->UserUtils.SystemManagement.pModify = systemModify;
        CurUser->UserUtils.AsteriskManagement.pModify = asteriskModify;
    }
    // Writes raw bytes to a file in m_dir and stops the run on a short write. It is used for a
    // file with a picture's name but no picture inside.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // A 40×30 picture of one solid colour saved as a real JPEG, which SelectLogoFile accepts.
    QString jpeg(const QString &name, QColor color)
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(color);
        const QString path = m_dir.filePath(name);
        if (!image.save(path, "JPEG"))
            qFatal("cannot write a JPEG");
        return path;
    }
    // The bytea is read as hex text and decoded, so it compares byte for byte with a file's
    // contents. After init sets the column to NULL this is empty, as settingsRoundTrip relies on.
    QByteArray storedLogo()
    {
        return QByteArray::fromHex(TestDb::scalar(QStringLiteral("SELECT encode(officelogo, 'hex') FROM sysparams")).toLatin1());
    }

private Q_SLOTS:
    // The database must exist before SysParams->Load. Pid is set after CreateCurrentUser because
    // that call makes CurUser. TempPath ends in '/' so that plain concatenation gives LogoFileName
    // inside m_dir.
    void initTestCase()
    {
        TestDb::create(QStringLiteral("settingswindows"));
        InitWindowResources();
        if (!ImageModule)
            ImageModule = new TImageModule;
        SysParams = new TSysParams;
        QVERIFY(SysParams->Load());
        CreateCurrentUser();
        CurUser->Pid = Pid;
        TempPath = m_dir.path() + u'/';
        LogoFileName = TempPath + QStringLiteral("LogoOffice1.jpg");
    }

    // Every test starts from the same state: full rights, an empty log, one asterisk_sysparam row
    // with known values (port 22, reload period 60, database port 3306), no logo and the Asterisk
    // switch off. SysParams is reloaded so memory matches the table. DlgResult is set to -1 so a
    // window that never sets it shows up.
    void init()
    {
        setRights(true, true);
        TestDb::exec(QStringLiteral("DELETE FROM logging; DELETE FROM asterisk_sysparam; "
                                    "INSERT INTO asterisk_sysparam VALUES (1, '', 22, 'root', '', 60, '/', 'root', '', 3306); "
                                    "UPDATE sysparams SET officelogo = NULL, asterisksrv = false"));
        // Removes the last logo copy so that settingsLogo reads only what its own OK wrote.
        QFile::remove(LogoFileName);
        QVERIFY(SysParams->Load());
        DlgResult = -1;
    }

    // ---- program settings --------------------------------------------------

    void settingsRoundTrip()
    {
        // The registry value sets the combo's starting index; "3" should show item 3.
        WriteRegString(QStringLiteral("Theme"), QStringLiteral("3"));
        TSettingsFrm w;
        w.show();
        QCOMPARE(edit(&w, "EdtOfficeName")->text(), SysParams->OfficeName);
        QVERIFY(edit(&w, "EdtOfficeName")->isReadOnly());
        auto *theme = child<QComboBox>(&w, "cbTheme");
        // Item 0 is the "choose" placeholder, and items 1 to 20 are the themes that StyleForTheme
        // maps.
        QCOMPARE(theme->count(), 21);
        QCOMPARE(theme->itemText(0), QStringLiteral("-- انتخاب نمایید --"));
        QCOMPARE(theme->itemText(20), QStringLiteral("Office 2016 Black"));
        QCOMPARE(theme->currentIndex(), 3);
        // Showing the window resets DlgResult from init's -1 to 0.
        QCOMPARE(DlgResult, 0);

        // A value this window does not show changes elsewhere meanwhile.
        TestDb::exec(QStringLiteral("UPDATE sysparams SET passwordlenght = 9, centralphoneipaddress = '127.0.0.9'"));
        edit(&w, "EdtEOfficeName")->setText(QStringLiteral("Sample Office"));
        edit(&w, "EdtOfficeAddress")->setText(QStringLiteral("خیابان نمونه"));
        edit(&w, "EdtOfficeTel")->setText(QStringLiteral("021-5555"));
        edit(&w, "EdtOfficeFax")->setText(QStringLiteral("021-6666"));
        child<QSpinBox>(&w, "SpnInternalNoLength")->setValue(4);
        // 4 is also the spin box's top value, so the value set above is the largest it accepts.
        QCOMPARE(child<QSpinBox>(&w, "SpnInternalNoLength")->maximum(), 4);
        edit(&w, "EdtRemoveChar")->setText(QStringLiteral("9"));
        child<QCheckBox>(&w, "ChkAsteriskSrv")->setChecked(true);
        child<QCheckBox>(&w, "ChkEnterPassInExit")->setChecked(true);
        theme->setCurrentIndex(12);
        click(&w, "OKBtn");

        QVERIFY(!w.isVisible());
        QCOMPARE(DlgResult, 1);
        // passwordlenght 9 and the central phone address, written behind the open window's back,
        // survive OK. OK therefore does not write back the values loaded when the window was
        // shown. 't' is PostgreSQL's text for true.
        QCOMPARE(TestDb::rows(QStringLiteral("SELECT eofficename, officeaddress, officetel, officefax, internalnolength, "
                                             "removechar, asterisksrv, passwordlenght, centralphoneipaddress FROM sysparams")),
                 QStringList{QStringLiteral("Sample Office|خیابان نمونه|021-5555|021-6666|4|9|t|9|127.0.0.9")});
        QCOMPARE(logRows(SettingsLog), 1);
        // Theme and EnterPassInExit go to the registry, not to sysparams.
        QCOMPARE(ReadRegString(QStringLiteral("Theme")), QStringLiteral("12"));
        QVERIFY(ReadRegBool(QStringLiteral("EnterPassInExit")));
        QVERIFY(storedLogo().isEmpty()); // no logo picked: the stored one stays
    }

    // No theme chosen stores the rest, leaves "Theme" and answers 0; a
    // cancelled edit neither returns nor is stored by a later OK.
    void settingsCancelAndNoTheme()
    {
        // Stores a known theme and phone number first, so the reshow and the later OK can be
        // checked against them.
        WriteRegString(QStringLiteral("Theme"), QStringLiteral("7"));
        SysParams->OfficeTel = QStringLiteral("111");
        QVERIFY(SysParams->Update());
        TSettingsFrm w;
        w.show();
        edit(&w, "EdtOfficeTel")->setText(QStringLiteral("cancelled"));
        // Cancel answers 0.
        click(&w, "CancelBtn");
        QCOMPARE(DlgResult, 0);
        // Showing again reloads the fields from SysParams, so the cancelled text is gone.
        w.show();
        QCOMPARE(edit(&w, "EdtOfficeTel")->text(), QStringLiteral("111"));
        // Item 0 is the placeholder, so no theme is chosen.
        child<QComboBox>(&w, "cbTheme")->setCurrentIndex(0);
        edit(&w, "EdtOfficeFax")->setText(QStringLiteral("222"));
        click(&w, "OKBtn");
        // With no theme chosen, OK still stores the fax but answers 0 and leaves "Theme" at 7.
        QCOMPARE(DlgResult, 0);
        QCOMPARE(ReadRegString(QStringLiteral("Theme")), QStringLiteral("7"));
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT officetel || '|' || officefax FROM sysparams")),
                 QStringLiteral("111|222"));
    }

    void settingsUpdateFailureKeepsTheWindowOpen()
    {
        TSettingsFrm w;
        w.show();
        const QString before = TestDb::scalar(QStringLiteral("SELECT officeaddress FROM sysparams"));
        edit(&w, "EdtOfficeAddress")->setText(QStringLiteral("آدرس تازه"));
        // A BEFORE UPDATE trigger that raises makes the server refuse the row. It is created after
        // show so the window could load normally.
        TestDb::exec(QStringLiteral(R"SQL(
            CREATE FUNCTION tirvanta.refuse_row() RETURNS trigger LANGUAGE plpgsql AS
                $$ BEGIN RAISE EXCEPTION 'refused'; END $$;
            CREATE TRIGGER refuse BEFORE UPDATE ON tirvanta.sysparams
                FOR EACH ROW EXECUTE FUNCTION tirvanta.refuse_row();
        )SQL"));
        // Answers the one expected message box with OK and records its text and icon.
        ModalScript script;
        script.add(script.ok());
        click(&w, "OKBtn");
        // The trigger is dropped before any check, because a failing QCOMPARE returns at once and
        // would otherwise leave it for later tests.
        TestDb::exec(QStringLiteral("DROP TRIGGER refuse ON tirvanta.sysparams; DROP FUNCTION tirvanta.refuse_row()"));
        QCOMPARE(script.messages.size(), 1);
        QCOMPARE(script.messages[0].text, QStringLiteral("خطا در ثبت اطلاعات."));
        // Icon 1 is the error picture, as messageBoxKeys in the dialog tests maps it.
        QCOMPARE(script.messages[0].icon, 1);
        QVERIFY(w.isVisible());
        QCOMPARE(logRows(SettingsLog), 0);
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT officeaddress FROM sysparams")), before);
        QCOMPARE(SysParams->OfficeAddress, before); // the refused value is not kept in memory
    }

    void settingsLogo()
    {
        // The file's bytes are read to compare with both the stored logo and the copy OK writes to
        // LogoFileName.
        const QString picture = jpeg(QStringLiteral("logo.jpg"), Qt::darkBlue);
        QFile f(picture);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        TSettingsFrm w;
        w.show();
        // A readable JPEG is accepted: its path fills the edit and the preview label gets a
        // pixmap.
        QVERIFY(w.SelectLogoFile(picture));
        QCOMPARE(edit(&w, "EdtLogoFile")->text(), picture);
        QVERIFY(!child<QLabel>(&w, "ImgLogo")->pixmap().isNull());
        click(&w, "OKBtn");
        QCOMPARE(storedLogo(), bytes);
        QFile copy(LogoFileName);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), bytes);

        // Not a readable JPEG: a message, and nothing changes.
        w.show();
        // Showing the window again clears the picked path.
        QVERIFY(edit(&w, "EdtLogoFile")->text().isEmpty());
        // Two OKs are queued, one for each refused file below.
        ModalScript script;
        script.add(script.ok());
        script.add(script.ok());
        QVERIFY(!w.SelectLogoFile(file(QStringLiteral("fake.jpg"), "not a picture")));
        QVERIFY(!w.SelectLogoFile(m_dir.filePath(QStringLiteral("missing.jpg"))));
        // A file that is not a picture and a file that does not exist both get LogoMissingText.
        QCOMPARE(script.messageTexts(), QStringList(2, TSettingsFrm::LogoMissingText));
        QVERIFY(edit(&w, "EdtLogoFile")->text().isEmpty());
        click(&w, "OKBtn");
        // OK with no picked file keeps the logo stored before.
        QCOMPARE(storedLogo(), bytes);
    }

    // The Asterisk command shows with the switch and works with the right;
    // OK needs the right to change system settings.
    void settingsCommandsFollowSwitchAndRights_data()
    {
        // Each row gives one combination of the two modify rights, and no row lacks both.
        QTest::addColumn<bool>("systemModify");
        QTest::addColumn<bool>("asteriskModify");
        QTest::newRow("both") << true << true;
        QTest::newRow("no asterisk right") << true << false;
        QTest::newRow("no system right") << false << true;
    }
    void settingsCommandsFollowSwitchAndRights()
    {
        QFETCH(bool, systemModify);
        QFETCH(bool, asteriskModify);
        // The rights are set before the window is built, so it reads them when it is made.
        setRights(systemModify, asteriskModify);
        TSettingsFrm w;
        w.show();
        auto *box = child<QCheckBox>(&w, "ChkAsteriskSrv");
        auto *command = child<QPushButton>(&w, "AsteriskSettingsBtn");
        QVERIFY(!box->isChecked());
        // init stored the switch as off, so the command starts hidden.
        QVERIFY(!command->isVisible());
        box->click();
        QVERIFY(command->isVisible());
        // The command's visibility follows the switch, while whether it is enabled follows the
        // Asterisk right.
        QCOMPARE(command->isEnabled(), asteriskModify);
        box->click();
        QVERIFY(!command->isVisible());
        // OK is enabled only with the right to modify system settings.
        QCOMPARE(child<QPushButton>(&w, "OKBtn")->isEnabled(), systemModify);
    }

    // ---- Asterisk settings -------------------------------------------------

    void asteriskRoundTrip()
    {
        TAsteriskSettingsFrm w;
        // Cleared before show so that lastRequest reflects only what showing asked for.
        KeyboardSwitcher::clearRequests();
        w.show();
        QCOMPARE(KeyboardSwitcher::lastRequest(), KeyboardSwitcher::EnglishUS);
        QCOMPARE(edit(&w, "EdtUserPass")->echoMode(), QLineEdit::Password);
        QCOMPARE(child<QSpinBox>(&w, "SpnReloadPeriod")->value(), 60);
        // The surrounding spaces check trimming: plain fields are stored trimmed, while passwords
        // are kept exactly as typed.
        edit(&w, "EdtIPAddress")->setText(QStringLiteral(" 127.0.0.1 "));
        edit(&w, "EdtUserName")->setText(QStringLiteral(" admin "));
        edit(&w, "EdtUserPass")->setText(QStringLiteral(" p@ss "));
        QCOMPARE(edit(&w, "EdtServicePort")->text(), QStringLiteral("22"));
        edit(&w, "EdtServicePort")->clear();
        // keyClicks goes through the edit's key filter, unlike setText, so the letters are
        // dropped: "22x2a2" becomes "2222".
        QTest::keyClicks(edit(&w, "EdtServicePort"), QStringLiteral("22x2a2"));
        QCOMPARE(edit(&w, "EdtServicePort")->text(), QStringLiteral("2222"));
        auto *spin = child<QSpinBox>(&w, "SpnReloadPeriod");
        // Starting from init's stored 60, one page up and then one step up land on 130.
        QTest::keyClick(spin, Qt::Key_PageUp);
        QTest::keyClick(spin, Qt::Key_Up);
        QCOMPARE(spin->value(), 130);
        edit(&w, "EdtMySQLUser")->setText(QStringLiteral(" db "));
        // 30 letters is the password limit: the "long password" refusal row uses 31.
        edit(&w, "EdtMySQLPass")->setText(QString(30, u'ر'));
        edit(&w, "EdtMySQLPort")->setText(QStringLiteral("3307"));
        edit(&w, "EdtVoiceRootPath")->setText(QStringLiteral(" /var/spool/voice/ "));
        click(&w, "OKBtn");

        QVERIFY(!w.isVisible());
        QCOMPARE(DlgResult, 1);
        QCOMPARE(TestDb::rows(QStringLiteral("SELECT ipaddress, username, serviceport, reloadperiod, mysqluser, mysqlport, "
                                             "voicerootpath FROM asterisk_sysparam")),
                 QStringList{QStringLiteral("127.0.0.1|admin|2222|130|db|3307|/var/spool/voice/")});
        // Passwords are stored as EncryptText of the text as typed, spaces included.
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT userpass FROM asterisk_sysparam")), EncryptText(QStringLiteral(" p@ss ")));
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT mysqlpass FROM asterisk_sysparam")), EncryptText(QString(30, u'ر')));
        QCOMPARE(logRows(AsteriskLog), 1);

        // The next showing reads the stored row, passwords in the clear for the edit.
        edit(&w, "EdtUserPass")->clear();
        w.show();
        QCOMPARE(edit(&w, "EdtUserPass")->text(), QStringLiteral(" p@ss "));
        QCOMPARE(edit(&w, "EdtIPAddress")->text(), QStringLiteral("127.0.0.1"));
        click(&w, "CancelBtn");
        QCOMPARE(DlgResult, 0);
    }

    void asteriskRefusals_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // BadPortText takes the field's label; TooLongText takes the label and the limit. For
        // example, "127.000.000.0001" has 16 characters against the address limit of 15.
        const QString port = TAsteriskSettingsFrm::BadPortText;
        QTest::newRow("empty port") << "EdtServicePort" << "" << port.arg(QStringLiteral("شماره پورت"));
        QTest::newRow("port out of range") << "EdtServicePort" << "65536" << port.arg(QStringLiteral("شماره پورت"));
        QTest::newRow("empty database port") << "EdtMySQLPort" << "" << port.arg(QStringLiteral("شماره پورت بانک اطلاعات MySQL"));
        QTest::newRow("long password") << "EdtUserPass" << QString(31, u'a')
                                       << TAsteriskSettingsFrm::TooLongText.arg(QStringLiteral("رمز عبور")).arg(30);
        QTest::newRow("long address") << "EdtIPAddress" << QStringLiteral("127.000.000.0001")
                                      << TAsteriskSettingsFrm::TooLongText.arg(QStringLiteral("IP سرور استریسک")).arg(15);
    }
    void asteriskRefusals()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        TAsteriskSettingsFrm w;
        w.show();
        // Valid ports are set first, so only the field named by the row is bad.
        edit(&w, "EdtServicePort")->setText(QStringLiteral("22"));
        edit(&w, "EdtMySQLPort")->setText(QStringLiteral("3306"));
        edit(&w, field)->setText(value);
        ModalScript script;
        script.add(script.ok());
        click(&w, "OKBtn");
        QCOMPARE(script.messageTexts(), QStringList{message});
        QVERIFY(w.isVisible());
        // The row is unchanged from what init inserted, column by column.
        QCOMPARE(TestDb::rows(QStringLiteral("SELECT * FROM asterisk_sysparam")),
                 QStringList{QStringLiteral("1||22|root||60|/|root||3306")});
        QCOMPARE(logRows(AsteriskLog), 0);
    }

    void asteriskUpdateFailure()
    {
        // The trigger covers INSERT as well as UPDATE, so the save fails whichever statement the
        // window sends.
        TestDb::exec(QStringLiteral(R"SQL(
            CREATE FUNCTION tirvanta.refuse_row() RETURNS trigger LANGUAGE plpgsql AS
                $$ BEGIN RAISE EXCEPTION 'refused'; END $$;
            CREATE TRIGGER refuse BEFORE INSERT OR UPDATE ON tirvanta.asterisk_sysparam
                FOR EACH ROW EXECUTE FUNCTION tirvanta.refuse_row();
        )SQL"));
        TAsteriskSettingsFrm w;
        w.show();
        edit(&w, "EdtServicePort")->setText(QStringLiteral("22"));
        edit(&w, "EdtMySQLPort")->setText(QStringLiteral("3306"));
        ModalScript script;
        script.add(script.ok());
        click(&w, "OKBtn");
        // Dropped straight after the click, before any check can return early.
        TestDb::exec(QStringLiteral("DROP TRIGGER refuse ON tirvanta.asterisk_sysparam; DROP FUNCTION tirvanta.refuse_row()"));
        QCOMPARE(script.messageTexts(), QStringList{QStringLiteral("خطا در ثبت اطلاعات.")});
        QVERIFY(w.isVisible());
        QCOMPARE(logRows(AsteriskLog), 0);
    }

    // ---- backup ------------------------------------------------------------

    void backupIntoAPermittedFolder()
    {
        // The folder name contains a space.
        const QString folder = backupFolder(QStringLiteral("from window"));
        // The window fills its path from this registry value.
        WriteRegString(QStringLiteral("BackupPath"), folder);
        TSelectBackupPathFrm w;
        w.show();
        QCOMPARE(edit(&w, "EdtBackupPath")->text(), folder);
        ModalScript script;
        script.add(script.ok());
        click(&w, "OKBtn");
        // The dump runs on the server, so the check waits up to 60 s for the closing message.
        QTRY_COMPARE_WITH_TIMEOUT(script.messages.size(), 1, 60000);
        QCOMPARE(script.messages[0].text, QStringLiteral("ایجاد فایل پشتیبان تمام شد."));
        // Icon 2 is the information picture.
        QCOMPARE(script.messages[0].icon, 2);
        QVERIFY(!w.isVisible());
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
        QDir(folder).removeRecursively();
    }

    void backupRefusals_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("icon");
        // The general failure text. The refused text below adds the accepted root, which is filled
        // in at run time.
        const QString failed = QStringLiteral("اشكال در ایجاد فایل پشتیبان.");
        // A refused folder is answered with the one the server accepts.
        // The folder on a line of its own, isolated so that it reads in its own order.
        const QString refused = failed + QStringLiteral("\nسرور فایل پشتیبان را تنها در این پوشه یا زیرپوشه‌های آن (با حروف لاتین) ایجاد میکند:\n\u2066ROOT\u2069");
        // An empty path gets its own prompt with icon 3 and no dump attempt.
        QTest::newRow("empty") << "" << QStringLiteral("مسیر فایل پشتیبان را مشخص نمایید.") << 3;
        // A real folder, but outside the root.
        QTest::newRow("outside the root") << m_dir.path() << refused << 1;
        // A shell substitution and a quote break-out: either would create m_dir/x if the path
        // reached a shell.
        QTest::newRow("command") << QStringLiteral("$(touch %1/x)").arg(m_dir.path()) << refused << 1;
        QTest::newRow("quote") << QStringLiteral("a'; touch %1/x; '").arg(m_dir.path()) << refused << 1;
        // "ROOT/" plus 100 characters exceeds the 100-character limit. backupRefusals makes this
        // very folder, so only its length can be the reason for the refusal.
        QTest::newRow("over 100 characters") << QStringLiteral("ROOT/") + QString(100, u'b') << refused << 1;
        // The path is inside the root and passes the check, but the folder does not exist, so only
        // the dump itself fails and the message has no root line.
        QTest::newRow("permitted but missing: the dump fails") << QStringLiteral("ROOT/never made") << failed << 1;
    }
    void backupRefusals()
    {
        QFETCH(QString, path);
        QFETCH(QString, message);
        QFETCH(int, icon);
        const QString folder = backupFolder(QString(100, u'b')); // would be permitted, were it not too long
        // The root is known only from the database, so the placeholder is filled in for both the
        // path and the expected message.
        path.replace(QStringLiteral("ROOT"), backupRoot());
        message.replace(QStringLiteral("ROOT"), backupRoot());
        TSelectBackupPathFrm w;
        w.show();
        edit(&w, "EdtBackupPath")->setText(path);
        ModalScript script;
        script.add(script.ok());
        click(&w, "OKBtn");
        QTRY_COMPARE_WITH_TIMEOUT(script.messages.size(), 1, 60000);
        QCOMPARE(script.messages[0].text, message);
        QCOMPARE(script.messages[0].icon, icon);
        QVERIFY(w.isVisible());
        // No m_dir/x exists, so neither the substitution nor the quote row ran a command.
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("x"))));
        // The 100-character folder stays empty in every row.
        QVERIFY(QDir(folder).isEmpty());
        QDir(folder).removeRecursively();
    }

    // A dump that takes longer than the 30 seconds any other call may take
    // (pg_dump behind a wrapper that first waits 35 s) is written all the
    // same; meanwhile the window shows that it works, stays open and takes
    // no second request, and the program's event loop keeps running.
    void slowBackupKeepsTheWindowWorking()
    {
        const QString folder = backupFolder(QStringLiteral("slow dump"));
        // The wrapper's folder also lies under the root, so when running as root it is owned by
        // the server's account like the dump folder.
        const QString tools = backupFolder(QStringLiteral("slow tools"));
        const QString pgdump = TestDb::scalar(QStringLiteral("SELECT pgdump FROM backupconfig"));
        const QString wrapper = tools + QStringLiteral("/pg_dump");
        {
            QFile script(wrapper);
            QVERIFY(script.open(QIODevice::WriteOnly));
            // The script sleeps 35 s, then replaces itself with the real pg_dump and the same
            // arguments. The path is single-quoted for the shell.
            script.write("#!/bin/sh\nsleep 35\nexec '" + QFile::encodeName(pgdump) + "' \"$@\"\n");
        }
        // Readable and executable by everyone, because the server's account runs it, not the
        // test's.
        QVERIFY(QFile::setPermissions(wrapper, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                   | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther));
        // The scope guard restores the real pg_dump path and removes both folders even when a
        // check returns early.
        TestDb::exec(QStringLiteral("UPDATE backupconfig SET pgdump = '%1'").arg(wrapper));
        const auto restore = qScopeGuard([&] {
            TestDb::exec(QStringLiteral("UPDATE backupconfig SET pgdump = '%1'").arg(pgdump));
            QDir(folder).removeRecursively();
            QDir(tools).removeRecursively();
        });

        TSelectBackupPathFrm w;
        w.show();
        edit(&w, "EdtBackupPath")->setText(folder);
        ModalScript script;
        script.add(script.ok());
        // The ticker counts timeouts every 100 ms; ticks only grow while the event loop runs.
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(100);
        // click returns while the wrapper is still sleeping, so no file exists yet.
        click(&w, "OKBtn");
        // Back before the dump is, working.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
        QVERIFY(w.working());
        QVERIFY(child<QProgressBar>(&w, "BackupBusy")->isVisible());
        QVERIFY(!child<QPushButton>(&w, "OKBtn")->isEnabled());
        QVERIFY(script.messages.isEmpty());
        // Rejecting while a dump is running is ignored, so the window stays visible.
        w.reject(); // Esc or the close box
        QVERIFY(w.isVisible());
        // Over 1 s at 100 ms a free loop gives about 10 ticks; requiring 5 leaves room for a slow
        // machine.
        ticks = 0;
        QTest::qWait(1000);
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks))); // the event loop runs meanwhile
        QVERIFY(script.messages.isEmpty());

        // Up to 120 s: the 35 s sleep plus the dump itself.
        QTRY_COMPARE_WITH_TIMEOUT(script.messages.size(), 1, 120000);
        QCOMPARE(script.messages[0].text, QStringLiteral("ایجاد فایل پشتیبان تمام شد."));
        QVERIFY(!w.isVisible());
        QVERIFY(!w.working());
        // Hidden is included so that a dump with a dot name is counted too.
        const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(files.size(), 1);
        QFile dump(folder + u'/' + files[0]);
        QVERIFY(dump.open(QIODevice::ReadOnly));
        // "PGDMP" opens every pg_dump custom-format archive, so the file is a real dump and not an
        // empty one.
        QCOMPARE(dump.read(5), QByteArray("PGDMP"));
    }

    // ---- about -------------------------------------------------------------

    void aboutOpensTheSiteOncePerClick()
    {
        QList<QUrl> opened;
        // The handler records each address instead of opening it, and returns true as a successful
        // open.
        Opener::setHandler([&](const QUrl &url) {
            opened << url;
            return true;
        });
        const QUrl site(QStringLiteral("https://www.velmora.example/tirvanta"));
        // The window is given the address to open.
        TAboutFrm w(site);
        w.show();
        QCOMPARE(child<QLabel>(&w, "LblVersion")->text(), QStringLiteral("نگارش 3.2.2.1"));
        auto *link = child<QLabel>(&w, "LblWebSite");
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        // Two clicks should open the address twice, with no guard against a repeat.
        QTest::mouseClick(link, Qt::LeftButton);
        QTest::mouseClick(link, Qt::LeftButton);
        // Reset before the comparison so a failure does not leave the handler in place.
        Opener::setHandler({});
        QCOMPARE(opened, (QList<QUrl>{site, site}));
    }

    // ---- through the main window -------------------------------------------

    void mainWindowCommands()
    {
        setRights(true, true);
        WriteRegString(QStringLiteral("Theme"), QStringLiteral("2"));
        TMainFrm frm;
        WindowHost *host = frm.windows();
        // A copy of the starting style, so the first OK can be checked to change nothing.
        const TTMSStyle start = *frm.AdvFormStyler1.Style();
        QCOMPARE(start, StyleForTheme(2));

        // Theme item 0 changes nothing on the frame; a chosen theme reaches it,
        // and so does the office address.
        ModalScript script;
        // First showing: the placeholder theme, then OK.
        script.add([](QWidget *w) {
            child<QComboBox>(w, "cbTheme")->setCurrentIndex(0);
            click(w, "OKBtn");
        });
        // Second showing: theme 12 and a new address, then the switch is turned on and the
        // Asterisk command pressed. That opens a nested window, handled by the third step, before
        // this step's OK runs.
        script.add([](QWidget *w) {
            child<QComboBox>(w, "cbTheme")->setCurrentIndex(12);
            edit(w, "EdtOfficeAddress")->setText(QStringLiteral("میدان نمونه"));
            // The settings window's Asterisk command opens the frame's one window.
            child<QCheckBox>(w, "ChkAsteriskSrv")->click();
            click(w, "AsteriskSettingsBtn");
            click(w, "OKBtn");
        });
        // Runs inside the second step, on the window its Asterisk command opened.
        script.add([](QWidget *w) {
            QVERIFY(qobject_cast<TAsteriskSettingsFrm *>(w));
            click(w, "CancelBtn");
        });
        // Each open runs one queued step, so the steps line up with these calls in order.
        host->open("OptionsAction");
        QCOMPARE(*frm.AdvFormStyler1.Style(), start);
        host->open("OptionsAction");
        QCOMPARE(*frm.AdvFormStyler1.Style(), StyleForTheme(12));
        QCOMPARE(child<QLabel>(&frm, "LbOfficeAddress")->text(), QStringLiteral("میدان نمونه"));
        // The host keeps the Asterisk window under its own action name, so the settings window's
        // command opened that same window.
        QVERIFY(qobject_cast<TAsteriskSettingsFrm *>(host->window("AsteriskSettingAction")));
        // The switch now gates the Asterisk command on.
        QVERIFY(host->action("AsteriskSettingAction")->isVisible());

        // The Backup and About windows are each rejected as soon as they show; open still reports
        // true.
        for (const char *command : {"BackupAction", "AboutAction"}) {
            script.add([](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
            QVERIFY(host->open(command));
        }
        QVERIFY(qobject_cast<TSelectBackupPathFrm *>(host->window("BackupAction")));
        QVERIFY(qobject_cast<TAboutFrm *>(host->window("AboutAction")));
        // Every queued step ran and no window appeared that the script did not expect.
        QVERIFY(script.finished());
        QVERIFY(script.unexpected.isEmpty());
    }

    // An office address typed as markup reaches the main window as the
    // characters typed, in the label's own small black type: no red heading.
    void officeAddressShownAsTyped()
    {
        const QString markup = QStringLiteral("<h1><font color=red>Tehran</font></h1>");
        TMainFrm frm;
        // A fixed size, so the label is laid out the same way on every run.
        frm.resize(1280, 800);
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        ModalScript script;
        script.add([&](QWidget *w) {
            edit(w, "EdtOfficeAddress")->setText(markup);
            click(w, "OKBtn");
        });
        frm.windows()->open("OptionsAction");
        QVERIFY(script.finished());
        auto *label = child<QLabel>(&frm, "LbOfficeAddress");
        QCOMPARE(label->text(), markup);
        // Lets the frame paint before the label is grabbed.
        QTest::qWait(50);
        if (!qEnvironmentVariableIsEmpty("TIRVANTA_SCREENSHOT_DIR"))
            frm.grab().save(qEnvironmentVariable("TIRVANTA_SCREENSHOT_DIR") + QStringLiteral("/OfficeAddressMarkup.png"));
        const QImage shown = label->grab().toImage();
        // No red pixels means the font colour in the markup was not applied.
        QCOMPARE(redPixels(shown), 0);
        // One line of the label's own font, the whole markup in it.
        QVERIFY(label->sizeHint().height() < 2 * label->fontMetrics().height());
        // The width holds the advance of the whole markup string, so every character is drawn
        // rather than being taken as a tag.
        QVERIFY(label->sizeHint().width() >= label->fontMetrics().horizontalAdvance(markup));
    }
};

TIRVANTA_TEST_MAIN(TstSettingsWindows)
#include "tst_settingswindows.moc"
