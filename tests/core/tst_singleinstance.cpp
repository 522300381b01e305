// One running copy per user: the probe, the request to come to the front and
// a socket left behind by a copy that crashed.
#include "TestMain.h"
#include "ProgramFixture.h"
#include "SingleInstance.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>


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
};

TIRVANTA_TEST_GUILESS_MAIN(TstSingleInstance)
#include "tst_singleinstance.moc"
