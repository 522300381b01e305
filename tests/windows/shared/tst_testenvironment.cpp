// What every test program gets before its first test: folders of its own, no
// desktop of the machine, and a message box nobody answers failing the test
// at once instead of holding the run until ctest gives up on it.
#include "TestMain.h"
#include "General.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>
#include <pwd.h>
#include <unistd.h>

namespace {

// The child's one test: a message box shown as the program shows it, with
// no ModalScript to answer it.
class UnansweredBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsABox()
    {
        QElapsedTimer shown;
        shown.start();
        ShowMsg(QStringLiteral("پیامی که کسی به آن پاسخ نمی دهد"), 1, 2);
        std::fprintf(stderr, "box open for %lld ms\n", static_cast<long long>(shown.elapsed()));
    }
};

} // namespace

class TstTestEnvironment : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void foldersOfItsOwn_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("home") << QDir::homePath();
        QTest::newRow("settings") << qEnvironmentVariable("TIRVANTA_USER_SETTINGS");
        QTest::newRow("system settings") << qEnvironmentVariable("TIRVANTA_SYSTEM_SETTINGS");
        QTest::newRow("config") << QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QTest::newRow("runtime") << QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        QTest::newRow("cache") << QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        QTest::newRow("documents") << QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QTest::newRow("temporary files") << QDir::tempPath();
    }
    void foldersOfItsOwn()
    {
        QFETCH(QString, path);
        const QString root = TestEnvironment::root();
        QVERIFY(!root.isEmpty());
        QVERIFY2(path.startsWith(root + u'/'), qPrintable(path));
        const QString realHome = QString::fromLocal8Bit(getpwuid(getuid())->pw_dir);
        QVERIFY(!root.startsWith(realHome + u'/'));
    }

    void noDesktopOfTheMachine()
    {
        QVERIFY(qEnvironmentVariableIsEmpty("DISPLAY"));
        QVERIFY(qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
        QVERIFY(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").contains(TestEnvironment::root()));
        QVERIFY(qEnvironmentVariable("MAILCAPS").startsWith(TestEnvironment::root()));
    }

    void unansweredBoxFailsAtOnce()
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--unanswered-box")});
        QVERIFY(child.waitForStarted());
        // Far below ctest's limit; a child that hangs is killed by the wait's end.
        const bool ended = child.waitForFinished(60000);
        if (!ended)
            child.kill();
        QVERIFY2(ended, "a message box nobody answers held the test");
        const QString output = QString::fromUtf8(child.readAll());
        QVERIFY2(child.exitCode() != 0, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("پیامی که کسی به آن پاسخ نمی دهد")), qPrintable(output));
        // The watch gives a box a few seconds: a grace of half a minute
        // would let a hung test hold every run that long for each box.
        static const QRegularExpression open(QStringLiteral("box open for (\\d+) ms"));
        const QRegularExpressionMatch held = open.match(output);
        QVERIFY2(held.hasMatch(), qPrintable(output));
        QVERIFY2(held.captured(1).toInt() < 15000, qPrintable(held.captured(0)));
    }
};

int main(int argc, char *argv[])
{
    if (argc == 2 && qstrcmp(argv[1], "--unanswered-box") == 0) {
        char *childArgv[] = {argv[0], nullptr};
        int childArgc = 1;
        TestEnvironment::isolate();
        QApplication app(childArgc, childArgv);
        TestEnvironment::watchModals();
        UnansweredBox test;
        return QTest::qExec(&test, childArgc, childArgv);
    }
    TestEnvironment::isolate();
    QApplication app(argc, argv);
    TestEnvironment::watchModals();
    TstTestEnvironment test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_testenvironment.moc"
