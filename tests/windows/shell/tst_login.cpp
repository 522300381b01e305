// The login window against the real database: its messages in their order,
// the remembered user id, the related-database failure with its server
// prompt, an unreachable server, the date notice and its keys.
#include "TestMain.h"
#include "shared/Application.h"
#include "Clock.h"
#include "General.h"
#include "ImageModuleUnit.h"
#include "shell/LoginUnit.h"
#include "ModalScript.h"
#include "NetworkIdentity.h"
#include "ProgramFixture.h"
#include "TestDb.h"
#include "UnitRelatedDBs.h"
#include "UnitSecurity.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"

#include <QFile>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QXmlStreamReader>

namespace {

const QString Password = QStringLiteral("Login#2024");
const QString EnterUserId = QStringLiteral("شناسه کاربری را وارد نمایید.");
const QString EnterPassword = QStringLiteral("کلمه رمز را وارد نمایید.");
const QString Wrong = QStringLiteral("كلمه رمز و یا شناسه كاربری صحیح نمی باشد.");
const QString NoServer = QStringLiteral("خطا در برقراری ارتباط با سرور. لطفاً ارتباطات شبكه را چك نمایید.");
const QString DateNotice = QStringLiteral("توجه: تاریخ دستگاه شما با تاریخ روز مغایرت دارد. لطفاْ آنرا اصلاح نمایید.");

QLineEdit *userEdit(QWidget *w) { return w->findChild<QLineEdit *>(QStringLiteral("EditUserID")); }
QLineEdit *passwordEdit(QWidget *w) { return w->findChild<QLineEdit *>(QStringLiteral("EditPassword")); }

// A workstation with one loopback address and a known adapter.
struct Workstation : NetworkIdentity::Provider
{
    std::optional<QStringList> hostAddresses() override { return QStringList{QStringLiteral("127.0.0.1")}; }
    QList<int> adapters() override { return {0}; }
    std::optional<QByteArray> adapterAddress(int) override { return QByteArray("\x02\x00\x00\xAB\x05\x10", 6); }
};

// Types one character at a time, as a user would.
void type(QWidget *edit, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(edit, c.toLatin1());
}

} // namespace

class TstLogin : public QObject
{
    Q_OBJECT

    int m_pid = 0;
    Workstation m_workstation;

private Q_SLOTS:
    void initTestCase()
    {
        NetworkIdentity::setProvider(&m_workstation);
        TestDb::create(QStringLiteral("login"));
        if (!ImageModule)
            ImageModule = new TImageModule;
        m_pid = ProgramFixture::addUser(QStringLiteral("Parisa"), Password, QStringLiteral("پریسا"), QStringLiteral("احمدی"));
        LoginFrm = new TLoginFrm;
    }

    void init()
    {
        ProgramFixture::resetGlobals();
        WriteRegString(QStringLiteral("UserID"), QString());
        Clock::reset();
    }

    void cleanupTestCase() { delete LoginFrm; }

    // Each empty field, a wrong password and then the right one, all through
    // one showing, with the keys a user would press.
    void messagesInOrder()
    {
        ModalScript modal;
        modal.add([&modal](QWidget *w) {
            QCOMPARE(w->focusWidget(), userEdit(w)); // nothing remembered yet
            QTest::keyClick(passwordEdit(w), Qt::Key_Return);   // Enter with an empty user id
            type(userEdit(w), QStringLiteral("PARISA"));
            QTest::keyClick(userEdit(w), Qt::Key_Return);       // moves on to the password
            QCOMPARE(w->focusWidget(), passwordEdit(w));
            QTest::keyClick(passwordEdit(w), Qt::Key_Return);   // empty password
            type(passwordEdit(w), QStringLiteral("wrong"));
            QTest::keyClick(passwordEdit(w), Qt::Key_Return);
            QCOMPARE(passwordEdit(w)->text(), QString());
            QCOMPARE(w->focusWidget(), passwordEdit(w));
            QCOMPARE(DlgResult, 0);
            type(passwordEdit(w), Password);
            QTest::keyClick(passwordEdit(w), Qt::Key_Return);
        });
        for (int i = 0; i < 3; ++i)
            modal.add(modal.ok());
        LoginFrm->exec();
        QCOMPARE(modal.messageTexts(), QStringList({EnterUserId, EnterPassword, Wrong}));
        for (const auto &m : modal.messages)
            QCOMPARE(std::pair(m.buttons, m.icon), std::pair(1, 3)); // OK alone, stop icon
        QVERIFY(modal.unexpected.isEmpty());
        QCOMPARE(DlgResult, 1);
        // The user id goes as typed; the account and its rights are loaded.
        QCOMPARE(CurUser->UserID, QStringLiteral("PARISA"));
        QCOMPARE(CurUser->Pid, m_pid);
        QCOMPARE(CurUser->FLName, QStringLiteral("پریسا احمدی"));
        QVERIFY(CurUser->UserUtils.SystemManagement.pRead);
        QCOMPARE(SysParams->CurrentMachine.IPAddr, QStringLiteral("127.0.0.1"));
        QCOMPARE(SysParams->CurrentMachine.EthernetAddress, QStringLiteral("02-00-00-AB-05-10"));
        QVERIFY(!SysParams->CurDate.isEmpty()); // the row was loaded
        // After a successful check the controls stay disabled until the next showing.
        QVERIFY(!userEdit(LoginFrm)->isEnabled() && !passwordEdit(LoginFrm)->isEnabled());
    }

    void remembersTheUserId()
    {
        ModalScript modal;
        modal.add([](QWidget *w) {
            userEdit(w)->setText(QStringLiteral("someone"));
            static_cast<TLoginFrm *>(w)->CancelBtnClick(); // stored on every hide, after a cancel too
        });
        LoginFrm->exec();
        QCOMPARE(DlgResult, 0);
        QCOMPARE(ReadRegString(QStringLiteral("UserID")), EncryptText(QStringLiteral("someone")));

        modal.add([](QWidget *w) {
            QCOMPARE(userEdit(w)->text(), QStringLiteral("someone"));
            QCOMPARE(w->focusWidget(), passwordEdit(w));
            QVERIFY(userEdit(w)->isEnabled());
            w->close();
        });
        LoginFrm->exec();
        QVERIFY(modal.finished());

        // A stored value that was never protected gives whatever unprotecting makes of it.
        WriteRegString(QStringLiteral("UserID"), QStringLiteral("plain"));
        modal.add([](QWidget *w) {
            QCOMPARE(userEdit(w)->text(), DecryptText(QStringLiteral("plain")));
            userEdit(w)->clear();
            w->close();
        });
        LoginFrm->exec();
        QCOMPARE(ReadRegString(QStringLiteral("UserID")), QStringLiteral("plain")); // an empty id is not stored
    }

    void relatedDatabasesUnreadable()
    {
        qputenv("TIRVANTA_DB_NAME", "no_such_database");
        ModalScript modal;
        modal.add([](QWidget *w) {
            userEdit(w)->setText(QStringLiteral("Parisa"));
            passwordEdit(w)->setText(Password);
            QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("OKBtn")), Qt::LeftButton);
            QVERIFY(w->isVisible()); // the user may try again at once
            QCOMPARE(SysParams, nullptr);
            w->close();
        });
        modal.add(modal.ok());
        modal.add(modal.input(QStringLiteral("db.example")));
        LoginFrm->exec();
        qputenv("TIRVANTA_DB_NAME", TestDb::name().toUtf8());
        QCOMPARE(modal.messages.size(), 1);
        QCOMPARE(modal.messages.first().icon, 3);
        QCOMPARE(modal.messages.first().text, QStringLiteral("خطا در فراخوانی")); // the server refused the connection
        QCOMPARE(modal.prompts.size(), 1);
        QCOMPARE(modal.prompts.first().title, QStringLiteral(":Server Name/IP"));
        QCOMPARE(modal.prompts.first().preset, QStringLiteral("127.0.0.1"));
        QCOMPARE(ReadRegString(QStringLiteral("ServerName")), QStringLiteral("db.example"));
        QCOMPARE(DlgResult, 0);
    }

    void serverUnreachableWhileValidating()
    {
        SysParams = new TSysParams;
        const QString saved = ConnStr[0];
        ConnStr[0] = ConnectionInfo::build(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("127.0.0.1,1"));
        ModalScript modal;
        modal.add([](QWidget *w) {
            userEdit(w)->setText(QStringLiteral("Parisa"));
            passwordEdit(w)->setText(Password);
            QTest::keyClick(passwordEdit(w), Qt::Key_Return);
            QCOMPARE(passwordEdit(w)->text(), QString());
            w->close();
        });
        modal.add(modal.ok());
        LoginFrm->exec();
        ConnStr[0] = saved;
        QCOMPARE(modal.messageTexts(), QStringList{NoServer});
        QCOMPARE(DlgResult, 0);
    }

    // No account holds an id over 20 characters or a password over 40: such
    // an entry is a wrong one, not a server out of reach.
    void overlongEntryIsWrong_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("password");
        QTest::newRow("id of 21") << QStringLiteral("Parisa") + QString(15, u'x') << Password;
        QTest::newRow("id of 21, Persian") << QString(21, QChar(0x067E)) << Password;
        QTest::newRow("password of 41") << QStringLiteral("Parisa") << Password + QString(41 - Password.size(), u'9');
    }
    void overlongEntryIsWrong()
    {
        QFETCH(QString, userId);
        QFETCH(QString, password);
        ModalScript modal;
        modal.add([&](QWidget *w) {
            userEdit(w)->setText(userId);
            passwordEdit(w)->setText(password);
            QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("OKBtn")), Qt::LeftButton);
            QCOMPARE(passwordEdit(w)->text(), QString());
            w->close();
        });
        modal.add(modal.ok());
        LoginFrm->exec();
        QCOMPARE(modal.messageTexts(), QStringList{Wrong});
        QCOMPARE(DlgResult, 0);
        QCOMPARE(CurUser->Pid, 0);
    }

    // A workstation clock days behind the server: a notice, and the sign-in goes on.
    void dateNotice()
    {
        Clock::setFixed(QDateTime(QDate::currentDate().addDays(-3), QTime(12, 0)));
        ModalScript modal;
        modal.add([](QWidget *w) {
            userEdit(w)->setText(QStringLiteral("Parisa"));
            passwordEdit(w)->setText(Password);
            w->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
        });
        modal.add(modal.ok());
        LoginFrm->exec();
        QCOMPARE(modal.messageTexts(), QStringList{DateNotice});
        QCOMPARE(modal.messages.first().icon, 1);
        QCOMPARE(DlgResult, 1);

        Clock::setFixed(QDateTime(QDate::currentDate().addDays(-1), QTime(12, 0))); // one day is tolerated
        modal.add([](QWidget *w) {
            passwordEdit(w)->setText(Password);
            w->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
        });
        LoginFrm->exec();
        QVERIFY(modal.messages.size() == 1 && modal.unexpected.isEmpty());
        QCOMPARE(DlgResult, 1);
    }

    void escapeCloses()
    {
        ModalScript modal;
        modal.add([&modal](QWidget *w) {
            // Esc that dismisses a message box does not close the window behind it.
            QTest::keyClick(passwordEdit(w), Qt::Key_Return); // empty user id: a message
            QTest::keyRelease(w, Qt::Key_Escape);
            QVERIFY(w->isVisible());
            QTest::keyClick(passwordEdit(w), Qt::Key_Escape);
        });
        modal.add(modal.ok());
        LoginFrm->exec();
        QVERIFY(!LoginFrm->isVisible());
        QCOMPARE(DlgResult, 0);
    }

    // The picture behind the sign-in speaks Persian: besides the product's
    // name, no text of it is in another language.
    void pictureTextsArePersian()
    {
        QFile picture(QStringLiteral(":/images/LoginBackground.svg"));
        QVERIFY(picture.open(QIODevice::ReadOnly));
        QXmlStreamReader svg(&picture);
        int texts = 0;
        while (!svg.atEnd()) {
            if (svg.readNext() != QXmlStreamReader::StartElement || svg.name() != QLatin1String("text"))
                continue;
            const QString text = svg.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            ++texts;
            if (text == QLatin1String("VELMORA Tirvanta"))
                continue;
            bool persian = false;
            for (QChar c : text)
                persian = persian || (c.unicode() >= 0x0600 && c.unicode() <= 0x06ff);
            QVERIFY2(persian, qPrintable(text));
        }
        QVERIFY(!svg.hasError());
        QVERIFY(texts >= 1);
        if (!qEnvironmentVariableIsEmpty("TIRVANTA_SCREENSHOT_DIR"))
            QIcon(picture.fileName()).pixmap(600, 450).save(qEnvironmentVariable("TIRVANTA_SCREENSHOT_DIR")
                                                            + QStringLiteral("/LoginBackground.png"));
    }
};

int main(int argc, char *argv[])
{
    TestEnvironment::isolate();
    TApplication app(argc, argv);
    TestEnvironment::watchModals();
    TstLogin test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_login.moc"
