// The program's start: one copy per user, the order in which its parts come
// up, and both ways of signing in (command line and login window).
#include "TestMain.h"
#include "shared/Application.h"
#include "General.h"
#include "ImageModuleUnit.h"
#include "shell/LoginUnit.h"
#include "shell/MainUnit.h"
#include "ModalScript.h"
#include "ProgramFixture.h"
#include "SingleInstance.h"
#include "shell/Startup.h"
#include "StoredProc.h"
#include "TestDb.h"
#include "UnitRelatedDBs.h"
#include "UnitSecurity.h"
#include "UnitUsers.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>


namespace {

const QString Password = QStringLiteral("Start#2024");
const QString AlreadyRunning = QStringLiteral("نرم افزار گزارشگیری و کنترل تماس تلفن های سانترال ولمورا باز می باشد.");
const QString MainServerUnreachable = QStringLiteral("امكان برقراری با سرویس دهنده اصلی میسر نمیباشد.");
const QString ExitQuestion = QStringLiteral("آیا میخواهید خارج شوید؟");
const QString GuardFailed = QStringLiteral("جلوگیری از باز شدن همزمان نسخه دیگری از نرم افزار میسر نمیباشد:\n");

// What the main window looked like once the message loop showed it; then it
// is closed (answering the exit question when one comes).
struct MainWindowWatch
{
    bool shown = false;
    bool exitWithPrompt = false;
    QTimer timer;
    MainWindowWatch()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (!MainFrm || !MainFrm->isVisible() || shown)
                return;
            shown = true;
            exitWithPrompt = MainFrm->ExitWithPrompt;
            QTimer::singleShot(0, MainFrm, [] { MainFrm->close(); });
        });
        timer.start();
    }
};

// A login-window step: types the account and signs in.
ModalScript::Step signIn(const QString &user, const QString &password)
{
    return [user, password](QWidget *w) {
        QVERIFY(w->inherits("TLoginFrm"));
        w->findChild<QLineEdit *>(QStringLiteral("EditUserID"))->setText(user);
        w->findChild<QLineEdit *>(QStringLiteral("EditPassword"))->setText(password);
        w->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
    };
}

} // namespace

class TstStartup : public QObject
{
    Q_OBJECT

    int m_pid = 0;

private Q_SLOTS:
    void initTestCase()
    {
        TestDb::create(QStringLiteral("startup"));
        m_pid = ProgramFixture::addUser(QStringLiteral("starter"), Password, QStringLiteral("سارا"), QStringLiteral("امینی"));
    }

    void init()
    {
        ProgramFixture::resetGlobals();
        TestDb::exec(QStringLiteral("DELETE FROM logging"));
    }

    // A running copy answers: the second start says so, brings the first to
    // the front and ends without a window of its own.
    void secondCopy()
    {
        SingleInstance first(ApplicationTitle);
        QVERIFY(first.listen());
        QSignalSpy shown(&first, &SingleInstance::showRequested);
        ModalScript modal;
        modal.add(modal.ok());
        QCOMPARE(ProgramStartup({}), 0);
        QCOMPARE(modal.messageTexts(), QStringList{AlreadyRunning});
        QCOMPARE(modal.messages.first().icon, 3);
        QTRY_COMPARE(shown.count(), 1);
        QCOMPARE(MainFrm, nullptr);
        QVERIFY(ImageModule); // created in both branches
    }

    // A copy that cannot set up its one-copy guard (here a runtime folder too
    // deep for any socket) says so and runs on to the login window.
    void guardNotSetUpIsSaid()
    {
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        QString deep = TestEnvironment::root() + QStringLiteral("/deep");
        deep += QString(qMax(0, 110 - int(deep.size())), QLatin1Char('d'));
        QVERIFY(QDir().mkpath(deep));
        QFile::setPermissions(deep, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(deep));
        ModalScript modal;
        modal.add(modal.ok());
        modal.add([](QWidget *w) {
            QVERIFY(w->inherits("TLoginFrm"));
            static_cast<TLoginFrm *>(w)->CancelBtnClick();
        });
        const int code = ProgramStartup({QStringLiteral("only-one-argument")});
        qputenv("XDG_RUNTIME_DIR", saved);
        QCOMPARE(code, 0);
        QVERIFY(modal.finished());
        QCOMPARE(modal.messages.size(), 1);
        QVERIFY2(modal.messages[0].text.startsWith(GuardFailed), qPrintable(modal.messages[0].text));
        QVERIFY2(modal.messages[0].text.contains(QStringLiteral("107")), qPrintable(modal.messages[0].text));
        QCOMPARE(modal.messages[0].icon, 1);
    }

    // A socket left by a crashed copy does not stop the start. While the login
    // window waits: the theme module exists, the (hidden) main window is built
    // behind it and this copy already answers later starts. Cancelling ends
    // the program cleanly.
    void orderAndCancelledLogin()
    {
        ProgramFixture::leaveStaleSocket(SingleInstance::serverName(ApplicationTitle));

        ModalScript modal;
        modal.add([](QWidget *w) {
            QVERIFY(w->inherits("TLoginFrm"));
            QVERIFY(ImageModule);
            QTRY_VERIFY(MainFrm);
            QVERIFY(!MainFrm->isVisible());
            QVERIFY(w->isVisible());
            QVERIFY(SingleInstance(ApplicationTitle).anotherRunning());
            // A later start while nobody has signed in shows the login
            // window again, never the main window behind it.
            QVERIFY(SingleInstance(ApplicationTitle).activateOther());
            QTest::qWait(200);
            QVERIFY(!MainFrm->isVisible());
            QVERIFY(w->isVisible());
            static_cast<TLoginFrm *>(w)->CancelBtnClick();
        });
        QCOMPARE(ProgramStartup({QStringLiteral("only-one-argument")}), 0);
        QVERIFY(modal.finished());
        QVERIFY(modal.messages.isEmpty());
        QCOMPARE(MainFrm, nullptr);
        QCOMPARE(LoginFrm, nullptr);
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM logging")), QStringLiteral("0"));
        QVERIFY(!SingleInstance(ApplicationTitle).anotherRunning()); // ended: no longer answers
    }

    // The start-up benchmark's switch: the login window paints once and the
    // program ends by itself as if it had been cancelled, before the main
    // window is built.
    void exitAtLoginPaint()
    {
        struct PaintWatch : QObject
        {
            bool painted = false;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                painted = painted || (event->type() == QEvent::Paint && watched->inherits("TLoginFrm"));
                return false;
            }
        } watch;
        qApp->installEventFilter(&watch);
        bool stuck = false; // a guard, so that a failure cannot hang the run
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&stuck] {
            stuck = true;
            if (LoginFrm)
                LoginFrm->reject();
        });
        guard.start(20000);
        qputenv("TIRVANTA_EXIT_AT_LOGIN_PAINT", "1");
        const int code = ProgramStartup({});
        qunsetenv("TIRVANTA_EXIT_AT_LOGIN_PAINT");
        qApp->removeEventFilter(&watch);
        QCOMPARE(code, 0);
        QVERIFY(!stuck);
        QVERIFY(watch.painted);
        QCOMPARE(MainFrm, nullptr);
        QCOMPARE(LoginFrm, nullptr);
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM logging")), QStringLiteral("0"));
    }

    void loginWindowSignIn()
    {
        ModalScript modal;
        modal.add(signIn(QStringLiteral("starter"), Password));
        modal.add(modal.ok()); // the exit question
        MainWindowWatch watch;
        QCOMPARE(ProgramStartup({}), 0);
        QVERIFY(watch.shown);
        QVERIFY(watch.exitWithPrompt);
        QCOMPARE(modal.messageTexts(), QStringList{ExitQuestion});
        QCOMPARE(ProgramFixture::logEntries(m_pid, 400, 0), 1);
        QCOMPARE(ProgramFixture::logEntries(m_pid, 400, 1), 1);
        QCOMPARE(MainFrm, nullptr);
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("loginWindow"); // the login window follows
        QTest::addColumn<int>("signOutEntries");
        const QString protectedPassword = EncryptText(Password);
        QTest::newRow("valid, id in capitals") << QStringList{"STARTER", protectedPassword} << false << 0;
        QTest::newRow("third argument ignored") << QStringList{"starter", protectedPassword, "extra"} << false << 0;
        QTest::newRow("wrong password") << QStringList{"starter", EncryptText(QStringLiteral("nope"))} << true << 1;
        QTest::newRow("password not protected") << QStringList{"starter", Password} << true << 1;
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, loginWindow);
        QFETCH(int, signOutEntries);
        ModalScript modal;
        if (loginWindow) {
            modal.add(signIn(QStringLiteral("starter"), Password));
            modal.add(modal.ok()); // the exit question: this sign-in asks on closing
        }
        MainWindowWatch watch;
        QCOMPARE(ProgramStartup(arguments), 0);
        QVERIFY(watch.shown);
        QCOMPARE(watch.exitWithPrompt, loginWindow);
        QVERIFY(modal.finished());
        QCOMPARE(modal.messages.size(), loginWindow ? 1 : 0); // no message for wrong credentials
        QCOMPARE(CurUser->Pid, m_pid);
        QCOMPARE(ProgramFixture::logEntries(m_pid, 400, 0), 1);
        QCOMPARE(ProgramFixture::logEntries(m_pid, 400, 1), signOutEntries);
    }

    // Qt's own dialogs speak Persian where the system has Qt's Persian
    // catalogue (scripts/setup installs it).
    void qtDialogsInPersian()
    {
        QVERIFY(LoadQtTranslations());
        QCOMPARE(QCoreApplication::translate("QPrintPreviewDialog", "Print Preview"), QStringLiteral("پیش‌نمایش چاپ"));
    }

    void commandLineServerUnreachable()
    {
        const QString saved = ConnStr[0];
        const QByteArray server = qgetenv("TIRVANTA_DB_SERVER");
        qputenv("TIRVANTA_DB_SERVER", "127.0.0.1,1");
        ConnStr[0] = ConnectionInfo::build(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("127.0.0.1,1"));
        ModalScript modal;
        modal.add(modal.ok());
        const int code = ProgramStartup({QStringLiteral("starter"), EncryptText(Password)});
        qputenv("TIRVANTA_DB_SERVER", server);
        ConnStr[0] = saved;
        QCOMPARE(code, 0);
        QCOMPARE(modal.messageTexts(), QStringList{MainServerUnreachable});
        QCOMPARE(modal.messages.first().icon, 1);
        QVERIFY(modal.unexpected.isEmpty()); // no login window
        QCOMPARE(MainFrm, nullptr);
    }
};

int main(int argc, char *argv[])
{
    TestEnvironment::isolate();
    TApplication app(argc, argv);
    TestEnvironment::watchModals();
    TstStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
