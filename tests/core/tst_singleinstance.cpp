// One running copy per user: the probe, the request to come to the front, a
// socket left behind by a copy that crashed, and a runtime folder so deep
// that the socket's path would pass its limit.
#include "TestMain.h"
#include "ProgramFixture.h"
#include "SingleInstance.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Title = QStringLiteral("VELMORA Tirvanta System");

// A private runtime folder whose path is `length` characters long.
QString runtimeOfLength(int length)
{
    QString dir = TestEnvironment::root() + QStringLiteral("/r");
    if (dir.size() > length)
        qFatal("the test's own folder is longer than %d characters", length);
    dir += QString(length - dir.size(), QLatin1Char('r'));
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir;
}

} // namespace

class TstSingleInstance : public QObject
{
    Q_OBJECT

    QTemporaryDir m_runtime;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
    }

    void firstCopyAnswersAndIsBroughtToFront()
    {
        SingleInstance first(QStringLiteral("Title A"));
        QVERIFY(!first.anotherRunning());
        QVERIFY(first.listen());
        QVERIFY(SingleInstance::serverName(QStringLiteral("Title A")).startsWith(m_runtime.path()));

        SingleInstance second(QStringLiteral("Title A"));
        QSignalSpy shown(&first, &SingleInstance::showRequested);
        QVERIFY(second.anotherRunning());
        QVERIFY(!second.listen()); // the name stays with the copy that answers
        QVERIFY(second.activateOther());
        QTRY_COMPARE(shown.count(), 1);

        SingleInstance other(QStringLiteral("Title B")); // another title is another program
        QVERIFY(!other.anotherRunning());
    }

    void staleSocketDoesNotBlockTheNextStart()
    {
        // A socket file that nobody listens on, as a copy that was killed leaves it.
        ProgramFixture::leaveStaleSocket(SingleInstance::serverName(QStringLiteral("Title C")));

        SingleInstance next(QStringLiteral("Title C"));
        QVERIFY(!next.anotherRunning());
        QVERIFY(!next.activateOther());
        QVERIFY(next.listen());
        SingleInstance probe(QStringLiteral("Title C"));
        QVERIFY(probe.anotherRunning());
    }

    // The socket's whole path must fit in 107 bytes: the name is short
    // whatever the title and the user id, and a folder too deep for any name
    // is refused with the reason, not silently.
    void socketPathLength_data()
    {
        QTest::addColumn<int>("folder"); // length of the runtime folder's path
        QTest::addColumn<bool>("listens");
        QTest::newRow("72: a name of the title and the user id would not fit") << 72 << true;
        QTest::newRow("100: no name fits") << 100 << false;
    }
    void socketPathLength()
    {
        QFETCH(int, folder);
        QFETCH(bool, listens);
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeOfLength(folder)));
        {
            SingleInstance first(Title);
            QCOMPARE(first.listen(), listens);
            QCOMPARE(SingleInstance(Title).anotherRunning(), listens);
            if (listens)
                QVERIFY(first.errorString().isEmpty());
            else
                QVERIFY2(first.errorString().contains(QStringLiteral("107")), qPrintable(first.errorString()));
        }
        qputenv("XDG_RUNTIME_DIR", saved);
    }
};

TIRVANTA_TEST_GUILESS_MAIN(TstSingleInstance)
#include "tst_singleinstance.moc"
