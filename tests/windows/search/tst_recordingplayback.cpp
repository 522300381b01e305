// Playing a call's recording from the search grid: when the command is
// offered, and the whole path against the real database and a real OpenSSH
// server on 127.0.0.1: parameters read, host key checked, the file fetched
// into the private folder and opened in a player window of its own.
#include "TestMain.h"
#include "Clock.h"
#include "General.h"
#include "ImageModuleUnit.h"
#include "ModalScript.h"
#include "Msgdlg.h"
#include "MsgKinds.h"
#include "ProgramFixture.h"
#include "search/RecordingPlayback.h"
#include "search/SearchCallsModel.h"
#include "search/SearchPage.h"
#include "Settings.h"
#include "SshServer.h"
#include "TestDb.h"
#include "UnitSecurity.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"
#include "search/VoicePlayerUnit.h"
#include "WavFixture.h"

#include <QAction>
#include <QDir>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QFile>
#include <QMenu>
#include <QMediaPlayer>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QDateTime Now(QDate(2024, 5, 14), QTime(10, 0));
const QDateTime From(QDate(2024, 5, 13), QTime(0, 0));
const QDateTime To(QDate(2024, 5, 13), QTime(23, 59));

// What a player window showed while it was open.
struct Played
{
    // Title of the player window as the step saw it; downloadsAndPlays expects it to be the same
    // for every call.
    QString title;
    QString file;
    // Bytes read from the played file while the window was still open, because once it closes the
    // file is expected to be gone; comparing them with one of the recordings shows which remote
    // path was fetched.
    QByteArray bytes;
};

} // namespace

// Every case shares one SearchPage, one SSH server and one private temporary folder. Cases run in
// declaration order, and later ones rely on state left by earlier ones: the frame action installed
// in commandFollowsTheSelectedRow, and the known-hosts file written by downloadsAndPlays.
class TestRecordingPlayback : public QObject
{
    Q_OBJECT

    SearchPage *page = nullptr;
    // After useFrameActions in commandFollowsTheSelectedRow, command() returns this action instead
    // of the page's own for every later case.
    QAction frameAction{QStringLiteral("پخش مکالمه ضبط شده")};
    SshServer server;
    QTemporaryDir privateDir;
    // Empty when the server can run; otherwise init hands this reason to QSKIP for every case but
    // the two that need no server.
    QString sshUnavailable;
    // Each recording gets different MakeWav arguments so their bytes differ. This one sits at
    // <root>/reca.wav, which is exactly what the folder "<root>/rec" and the name "a.wav" give
    // when they are joined with no slash between them.
    const QByteArray joined = MakeWav(600, 300);  // <root>/reca.wav
    const QByteArray inFolder = MakeWav(600, 500); // <root>/rec/a.wav
    const QByteArray noExtension = MakeWav(400, 700);

    // Linear scan of the current results; it returns -1 when the call is not among them, and
    // selectCall then sets an invalid index.
    int rowOf(int id) const
    {
        for (int r = 0; r < page->model()->callCount(); ++r)
            if (page->model()->callId(r) == id)
                return r;
        return -1;
    }
    void selectCall(int id)
    {
        // The command's state follows the grid's current index, so setting it is enough; no click
        // is needed.
        page->grid()->setCurrentIndex(page->model()->index(rowOf(id), SearchCallsModel::ColRowNo));
    }
    // Read fresh on each use, because useFrameActions replaces the action that PlayVoiceAction
    // points to.
    QAction *command() const { return page->PlayVoiceAction; }
    void search(bool expectRows = true)
    {
        // Searches the whole of From..To with no extra filter and fails the case if loading
        // returns false; by default an empty result fails it too.
        QCOMPARE(page->LoadSearchResults(From, To, QString()), true);
        if (expectRows)
            QVERIFY(page->model()->callCount() > 0);
    }
    void setServer(const QString &folder, int port = 0, const QString &password = SshServer::Password)
    {
        // No WHERE clause, so every sysparam row gets the loopback host, the port, the user, the
        // encrypted password and the recordings root. A port of 0 stands for the running server's
        // port, and the values are placed into the SQL text with arg().
        TestDb::exec(QStringLiteral("UPDATE asterisk_sysparam SET ipaddress = '127.0.0.1', serviceport = %1, "
                                    "username = '%2', userpass = '%3', voicerootpath = '%4'")
                         .arg(port ? port : server.port())
                         .arg(SshServer::User, EncryptText(password), folder));
    }
    // Whether this file exists decides if a host-key question is expected before a download.
    QString knownHosts() const { return RecordingPlayback::KnownHostsFile(); }

    // A step that records the player window and closes it.
    ModalScript::Step player(QList<Played> &played)
    {
        // Captures played by reference, so the list must outlive the script's use of this step.
        // The step fails the case if the window is not a TVoicePlayerFrm or its file cannot be
        // opened.
        return [&played](QWidget *w) {
            auto *frm = qobject_cast<TVoicePlayerFrm *>(w);
            QVERIFY(frm);
            QFile f(frm->fileName());
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The file is read before close() because closing the player is what releases the file
            // (see downloadsAndPlays).
            played << Played{frm->windowTitle(), frm->fileName(), f.readAll()};
            frm->close();
        };
    }
    // Plays the call through the command, answering each window in turn.
    void play(int id, ModalScript &)
    {
        // Fails before triggering if the selected row does not offer the command; afterwards it
        // waits up to 60 s for RecordingPlayback::Downloading() to turn false.
        selectCall(id);
        QVERIFY(command()->isEnabled());
        command()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!RecordingPlayback::Downloading(), 60000);
        // Runs pending deleteLater() calls so a closed player is really destroyed, letting the
        // caller check right away that VoicePlayerFrm is null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private Q_SLOTS:
    // The order matters: the sound hook goes in before any player exists, the database before
    // SysParams and the current user, and TempPath before any download, since every local file
    // name is TempPath plus "temp" and an extension.
    void initTestCase()
    {
        // This machine has no sound output: stand in for one, so the player plays.
        TVoicePlayerFrm::SoundOutputAvailable() = [] { return true; };
        TestDb::create(QStringLiteral("recordingplayback"));
        // Pins the clock to Now for the whole run; cleanupTestCase undoes it.
        Clock::setFixed(Now);
        if (!ImageModule)
            ImageModule = new TImageModule;
        SysParams = new TSysParams;
        CreateCurrentUser();
        QVERIFY(privateDir.isValid());
        // The trailing slash matters, because the expected paths are built as TempPath + local
        // with no separator.
        TempPath = privateDir.path() + u'/';
        // Four calls on the searched day: 1 has a.wav, 2 has no recording, 3 has a name with no
        // extension, and 4 names a file the server does not have.
        TestDb::exec(QStringLiteral(R"SQL(
            INSERT INTO extensioncategory (extensioncatid, extensioncatname) VALUES (1, 'اداری');
            INSERT INTO extension (extensionname, extensioncode, extensioncatid) VALUES ('فروش', 101, 1);
            INSERT INTO trunkscategory (trunkcatid, trunkcatname) VALUES (1, 'شهری');
            INSERT INTO trunks (trunkname, trunkcode, trunktelnumber, trunkcatid) VALUES ('خط یک', 1, '02155550001', 1);
            INSERT INTO calls (id, calldatetime, extension, dialednumber, secduration, cost, trunk, calltype, recordingfile) VALUES
                (1, '2024-05-13 08:00', 101, '88776655', 60, 0, 1, 1, 'a.wav'),
                (2, '2024-05-13 09:00', 101, '88776600', 30, 0, 1, 1, ''),
                (3, '2024-05-13 10:00', 101, '88776611', 30, 0, 1, 1, 'noext'),
                (4, '2024-05-13 11:00', 101, '88776622', 30, 0, 1, 1, 'missing.wav');
        )SQL"));
        page = new SearchPage;
        page->resize(1280, 760);
        page->show();
        // Without a usable server, no files are put and nothing is started, and init skips every
        // case that needs it.
        sshUnavailable = SshServer::unavailableReason();
        if (sshUnavailable.isEmpty()) {
            // Uploads a recording that playback is expected to fetch.
            QVERIFY(server.putFile(QStringLiteral("reca.wav"), joined));
            QVERIFY(server.putFile(QStringLiteral("rec/a.wav"), inFolder));
            QVERIFY(server.putFile(QStringLiteral("rec/noext"), noExtension));
            // The server's error text becomes the failure message if it cannot start.
            QVERIFY2(server.start(), qPrintable(server.error()));
        }
    }

    void cleanupTestCase()
    {
        delete page;
        Clock::reset();
    }

    void init()
    {
        // Only these two cases run without a server; the rest are skipped with the reason found in
        // initTestCase.
        if (QTest::currentTestFunction() != QByteArrayLiteral("commandFollowsTheSelectedRow")
            && QTest::currentTestFunction() != QByteArrayLiteral("namesAndLocalFiles")
            && !sshUnavailable.isEmpty())
            QSKIP(qPrintable(sshUnavailable));
        // Each case starts from fresh results and a "/rec/" folder, with a trailing slash, at the
        // server's own port and password, whatever an earlier case changed.
        search();
        setServer(server.root() + QStringLiteral("/rec/"));
    }

    // Each row gives a stored name, whether IsSafeName accepts it, and the file LocalFileName
    // makes under "/p/". The base is always "temp", followed by the text after the last dot, with
    // characters such as '-' and space removed, cut to eight characters, and with no dot at all
    // when nothing is left.
    void namesAndLocalFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::addColumn<QString>("local");
        QTest::newRow("plain") << QStringLiteral("a.wav") << true << QStringLiteral("temp.wav");
        QTest::newRow("no extension") << QStringLiteral("noext") << true << QStringLiteral("temp");
        // Only the part after the last dot is kept, and its case is kept too: "q-1.2024.WAV" gives
        // "temp.WAV".
        QTest::newRow("last dot counts") << QStringLiteral("q-1.2024.WAV") << true << QStringLiteral("temp.WAV");
        QTest::newRow("odd characters dropped") << QStringLiteral("x.w-a v") << true << QStringLiteral("temp.wav");
        // "abcdefghijk" is eleven characters; the first eight, "abcdefgh", are kept.
        QTest::newRow("long extension cut") << QStringLiteral("x.abcdefghijk") << true << QStringLiteral("temp.abcdefgh");
        QTest::newRow("nothing left") << QStringLiteral("x.فا") << true << QStringLiteral("temp");
        // Rejected: any slash or backslash, ".." anywhere in the name, control characters such as
        // a new line or DEL, and an empty name.
        QTest::newRow("slash") << QStringLiteral("2024/a.wav") << false << QString();
        QTest::newRow("backslash") << QStringLiteral("2024\\a.wav") << false << QString();
        QTest::newRow("dot dot") << QStringLiteral("..") << false << QString();
        QTest::newRow("dot dot inside") << QStringLiteral("a..wav") << false << QString();
        QTest::newRow("new line") << QStringLiteral("a\n.wav") << false << QString();
        QTest::newRow("delete") << QStringLiteral("a\x7f.wav") << false << QString();
        QTest::newRow("empty") << QString() << false << QString();
    }
    void namesAndLocalFiles()
    {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        QFETCH(QString, local);
        QCOMPARE(RecordingPlayback::IsSafeName(name), safe);
        // LocalFileName is checked only for names that IsSafeName accepts.
        if (safe)
            QCOMPARE(RecordingPlayback::LocalFileName(QStringLiteral("/p/"), name), QStringLiteral("/p/") + local);
    }

    void commandFollowsTheSelectedRow()
    {
        // Row by row, by a click, and after a search whose first row has a
        // recording or not.
        QCOMPARE(page->popupMenu()->actions().last(), command());
        QVERIFY(page->popupMenu()->actions().at(page->popupMenu()->actions().size() - 2)->isSeparator());
        search();
        QCOMPARE(page->model()->callId(0), 1);
        // A fresh search makes the first row current, and that row is call 1, which has a
        // recording.
        QVERIFY(command()->isVisible() && command()->isEnabled()); // a new search selects the first row
        selectCall(2);
        QVERIFY(!command()->isVisible() && !command()->isEnabled());
        selectCall(3);
        QVERIFY(command()->isVisible() && command()->isEnabled());
        const QRect cell = page->grid()->visualRect(page->model()->index(rowOf(2), SearchCallsModel::ColRowNo));
        // A real click on call 2's cell moves the current row, and the command hides just as it
        // does for setCurrentIndex.
        QTest::mouseClick(page->grid()->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(!command()->isVisible());
        // Only call 2 (no recording), then nothing at all.
        QVERIFY(page->LoadSearchResults(From.addSecs(9 * 3600), From.addSecs(9 * 3600 + 60), QString()));
        QCOMPARE(page->model()->callId(0), 2);
        QVERIFY(!command()->isVisible() && !command()->isEnabled());
        // Every inserted call has calltype 1, so this filter leaves the model blank and no row is
        // current.
        QVERIFY(page->LoadSearchResults(From, To, QStringLiteral("(C.CallType = 0)")));
        QVERIFY(page->model()->isBlank());
        QVERIFY(!command()->isVisible());
        search();
        QVERIFY(command()->isVisible());

        // The frame's command takes over, in the same state.
        frameAction.setVisible(false);
        SearchPage::FrameActions frame;
        frame.PlayVoiceAction = &frameAction;
        page->useFrameActions(frame);
        QCOMPARE(command(), &frameAction);
        QVERIFY(frameAction.isVisible() && frameAction.isEnabled());
        QCOMPARE(page->popupMenu()->actions().last(), &frameAction);

        // A double-click on the play column runs the command only on a row with a recording.
        QSignalSpy runs(&frameAction, &QAction::triggered);
        ModalScript script;
        // The single click makes the row current before the double-click, so the double-click acts
        // on the intended row.
        const auto doubleClick = [this](int id) {
            const QRect r = page->grid()->visualRect(page->model()->index(rowOf(id), SearchCallsModel::ColRecordingIcon));
            QTest::mouseClick(page->grid()->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(page->grid()->viewport(), Qt::LeftButton, {}, r.center());
        };
        // With port 0 the triggered command stops at the port check with a single message and
        // never connects.
        TestDb::exec(QStringLiteral("UPDATE asterisk_sysparam SET serviceport = 0")); // whatever runs ends at once
        script.add(script.ok());
        doubleClick(2);
        QCOMPARE(runs.count(), 0);
        doubleClick(1);
        QCOMPARE(runs.count(), 1);
        // Exactly one port message shows that only the double-click on call 1 ran playback.
        QCOMPARE(script.messageTexts(), QStringList{RecordingPlayback::BadPortText.arg(0)});
    }

    void downloadsAndPlays_data()
    {
        // The folder is joined onto server.root(). A folder without a slash is joined as is:
        // "/rec" plus "a.wav" gives "/reca.wav", hence the joined bytes.
        QTest::addColumn<QString>("folder"); // after the server's root
        QTest::addColumn<int>("call");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("local");
        QTest::newRow("folder without slash: joined as is") << QStringLiteral("/rec") << 1 << joined << QStringLiteral("temp.wav");
        QTest::newRow("folder with slash") << QStringLiteral("/rec/") << 1 << inFolder << QStringLiteral("temp.wav");
        QTest::newRow("no extension") << QStringLiteral("/rec/") << 3 << noExtension << QStringLiteral("temp");
    }
    void downloadsAndPlays()
    {
        QFETCH(QString, folder);
        QFETCH(int, call);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, local);
        setServer(server.root() + folder);
        QList<Played> played;
        ModalScript script;
        // The first download in the run may meet the server's key for the first time, and that
        // question needs an OK first.
        if (!QFile::exists(knownHosts()))
            script.add(script.ok()); // the first sight of the server's key
        script.add(player(played));
        play(call, script);
        QVERIFY(script.finished());
        QCOMPARE(script.unexpected, QStringList());
        QCOMPARE(played.size(), 1);
        QCOMPARE(played[0].title, QStringLiteral("پخش صدا"));
        QCOMPARE(played[0].file, TempPath + local);
        QVERIFY(played[0].bytes == bytes);
        // The local copy is removed once the player closes, and after the deferred delete in
        // play() no player remains.
        QVERIFY(!QFile::exists(TempPath + local)); // let go once the player closed
        QVERIFY(VoicePlayerFrm.isNull());
    }

    void twoPlaybacksReplaceOneFile()
    {
        QList<Played> played;
        ModalScript script;
        script.add(player(played));
        script.add(player(played));
        // Depends on an earlier case having stored the key, since no question step is added.
        QVERIFY(QFile::exists(knownHosts()));
        play(1, script);
        play(1, script);
        QCOMPARE(played.size(), 2);
        // Both playbacks of call 1 write to the same TempPath file, temp.wav.
        QCOMPARE(played[0].file, played[1].file);
        QVERIFY(played[0].bytes == inFolder && played[1].bytes == inFolder);
        QCOMPARE(script.unexpected, QStringList());
    }

    // A long download from a slowed server (its SFTP answers throttled):
    // it runs on a worker in a window of its own that shows how far it has
    // come, while the page goes on answering; cancelled, it leaves no file
    // (whole or partial), no player and no message.
    void slowDownloadIsCancelled()
    {
        // A 600-byte-argument WAV followed by 16 MiB of zeros, large enough to be watched
        // arriving.
        const QByteArray big = MakeWav(600) + QByteArray(16 * 1024 * 1024, '\0');
        QVERIFY(server.putFile(QStringLiteral("rec/big.wav"), big));
        // Wraps sftp-server so that its output is relayed in 8192-byte chunks with a 20 ms pause
        // after each. 16 MiB is 2048 chunks, so the download needs at least about 41 s, leaving
        // time to see progress and cancel.
        QVERIFY(server.putFile(QStringLiteral("throttle.sh"),
                               "#!/bin/sh\n/usr/lib/openssh/sftp-server | perl -e '$|=1; while (sysread(STDIN, $b, 8192)) "
                               "{ syswrite(STDOUT, $b); select(undef, undef, undef, 0.02) }'\n"));
        const QString throttle = server.root() + QStringLiteral("/throttle.sh");
        // Owner rwx and group/other rx, so the server can execute the wrapper.
        QVERIFY(QFile::setPermissions(throttle, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        // The server restarts with the wrapper for the rest of this case.
        server.stop();
        QVERIFY2(server.start({}, throttle), qPrintable(server.error()));
        // Call 3 now points at the big file; the guard points it back at "noext" and restarts the
        // server normally when the case ends, even if it ends early.
        TestDb::exec(QStringLiteral("UPDATE calls SET recordingfile = 'big.wav' WHERE id = 3"));
        const auto restore = qScopeGuard([&] {
            TestDb::exec(QStringLiteral("UPDATE calls SET recordingfile = 'noext' WHERE id = 3"));
            server.stop();
            QVERIFY(server.start());
        });
        // Searches again so the model reads the renamed recording.
        search();

        ModalScript script;
        const bool firstSight = !QFile::exists(knownHosts());
        if (firstSight)
            script.add(script.ok()); // the server's key, seen for the first time
        selectCall(3);
        command()->trigger();
        // The download is already under way when trigger() returns, so the page is not blocked
        // waiting for it.
        QVERIFY(RecordingPlayback::Downloading());
        QPointer<QProgressDialog> download =
            page->window()->findChild<QProgressDialog *>(QStringLiteral("RecordingDownload"));
        QVERIFY(download);
        QCOMPARE(download->windowTitle(), RecordingPlayback::DownloadTitle);
        QVERIFY(!download->isModal());
        // Waits for some progress, then checks the download is not yet done; the maximum is the
        // file size in whole KiB (big.size() / 1024, truncated).
        QTRY_VERIFY_WITH_TIMEOUT(download->value() > 0, 30000); // kilobytes arrived, more to come
        QVERIFY(download->value() < download->maximum());
        QCOMPARE(download->maximum(), int(big.size() / 1024));
        // Saves a screenshot of the progress window only when this variable is set.
        const QString dir = qEnvironmentVariable("TIRVANTA_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            download->grab().save(dir + QStringLiteral("/RecordingDownload.png"));
        QVERIFY(page->isEnabled()); // the page answers meanwhile
        QVERIFY(download->findChild<QPushButton *>());
        // The progress window's only push button is its cancel button.
        download->findChild<QPushButton *>()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!RecordingPlayback::Downloading(), 30000);
        QVERIFY(script.finished());
        // The only message allowed is the first-sight key question; cancelling adds none.
        QCOMPARE(script.messages.size(), firstSight ? 1 : 0); // nothing said of the cancel
        QCOMPARE(script.unexpected, QStringList()); // no player
        // Hidden files are listed too, so a partial file under any name would fail this check.
        QCOMPARE(QDir(TempPath).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void failuresShowTheReasonAndNoPlayer_data()
    {
        QTest::addColumn<int>("call");
        QTest::addColumn<QString>("password");
        // Only a part of the library's error text, because the full wording comes from the SSH
        // library.
        QTest::addColumn<QString>("says"); // part of the library's text
        QTest::newRow("wrong password") << 1 << QStringLiteral("wrong") << QStringLiteral("Access denied");
        QTest::newRow("missing file") << 4 << SshServer::Password << QStringLiteral("No such file");
    }
    void failuresShowTheReasonAndNoPlayer()
    {
        QFETCH(int, call);
        QFETCH(QString, password);
        QFETCH(QString, says);
        setServer(server.root() + QStringLiteral("/rec/"), 0, password);
        // A previous call's file must not be played instead.
        QFile old(TempPath + QStringLiteral("temp.wav"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(joined);
        old.close();
        ModalScript script;
        script.add(script.ok());
        play(call, script);
        QCOMPARE(script.messages.size(), 1);
        QVERIFY2(script.messages[0].text.contains(says), qPrintable(script.messages[0].text));
        // The error text must not echo the password that was used.
        QVERIFY(!script.messages[0].text.contains(password));
        QCOMPARE(script.messages[0].icon, IconError);
        QCOMPARE(script.messages[0].buttons, MsgOkOnly);
        QCOMPARE(script.unexpected, QStringList()); // no player
        QVERIFY(!QFile::exists(old.fileName()));
    }

    // Cases rejected before any connection. A port of -1 stores NULL, which is reported as port 0;
    // 70000 is past 65535; a port of 0 keeps the port set in init.
    void refusedBeforeAnyConnection_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("message");
        const QString badName = RecordingPlayback::BadNameText;
        QTest::newRow("parent folder") << QStringLiteral("../reca.wav") << 0 << badName;
        QTest::newRow("absolute") << QStringLiteral("/etc/passwd") << 0 << badName;
        QTest::newRow("backslash") << QStringLiteral("..\\a.wav") << 0 << badName;
        QTest::newRow("control character") << QStringLiteral("a.wav\r\nx") << 0 << badName;
        QTest::newRow("port 0 (stored NULL)") << QStringLiteral("a.wav") << -1 << RecordingPlayback::BadPortText.arg(0);
        QTest::newRow("port past 65535") << QStringLiteral("a.wav") << 70000 << RecordingPlayback::BadPortText.arg(70000);
    }
    void refusedBeforeAnyConnection()
    {
        QFETCH(QString, name);
        QFETCH(int, port);
        QFETCH(QString, message);
        // Single quotes are doubled so each name stays one SQL literal.
        TestDb::exec(QStringLiteral("UPDATE calls SET recordingfile = '%1' WHERE id = 4").arg(QString(name).replace(u'\'', QStringLiteral("''"))));
        if (port == -1)
            TestDb::exec(QStringLiteral("UPDATE asterisk_sysparam SET serviceport = NULL"));
        else if (port)
            TestDb::exec(QStringLiteral("UPDATE asterisk_sysparam SET serviceport = %1").arg(port));
        search();
        // The server's connection count is read before playback; an unchanged count afterwards
        // proves no connection was made.
        const int connections = server.connectionsLogged();
        ModalScript script;
        script.add(script.ok());
        play(4, script);
        QCOMPARE(script.messageTexts(), QStringList{message});
        QCOMPARE(script.messages[0].icon, IconError);
        QCOMPARE(script.unexpected, QStringList());
        QCOMPARE(server.connectionsLogged(), connections);
    }

    // The three parts run in order on one server: the key is unknown and declined, then unknown
    // and accepted, then replaced.
    void hostKeyAskedStoredOrRefused()
    {
        // Unknown and declined: nothing stored, no message, no player.
        QFile::remove(knownHosts());
        ModalScript declined;
        declined.add(declined.cancel());
        play(1, declined);
        QCOMPARE(declined.messages.size(), 1);
        QCOMPARE(declined.messages[0].icon, IconQuestion);
        QCOMPARE(declined.messages[0].buttons, MsgOkCancel);
        // The question shows the key fingerprint and the address as host:port.
        QVERIFY(declined.messages[0].text.contains(server.fingerprint()));
        QVERIFY(declined.messages[0].text.contains(QStringLiteral("127.0.0.1:%1").arg(server.port())));
        QCOMPARE(declined.unexpected, QStringList());
        QVERIFY(!QFile::exists(knownHosts()));

        // Accepted: stored, and not asked again.
        QList<Played> played;
        ModalScript accepted;
        // Optionally saves a screenshot of the question, then answers it with OK.
        accepted.add([&](QWidget *w) {
            if (const QString dir = qEnvironmentVariable("TIRVANTA_SCREENSHOT_DIR"); !dir.isEmpty())
                w->grab().save(dir + QStringLiteral("/hostkey-question.png"));
            accepted.ok()(w);
        });
        accepted.add(player(played));
        accepted.add(player(played));
        play(1, accepted);
        play(1, accepted);
        // Two plays raise only one question, because the key was stored on the first.
        QCOMPARE(accepted.messages.size(), 1);
        QCOMPARE(played.size(), 2);
        QFile stored(knownHosts());
        QVERIFY(stored.open(QIODevice::ReadOnly));
        // The stored entry uses the bracketed "[host]:port" form that OpenSSH known_hosts files
        // use for a port other than 22.
        QVERIFY(stored.readAll().contains(QStringLiteral("[127.0.0.1]:%1").arg(server.port()).toUtf8()));

        // Changed: refused with a message, no password sent, no player.
        QVERIFY(server.newHostKey());
        QVERIFY(server.start());
        // "Accepted password" lines in the server log are counted before and after; an unchanged
        // count shows that no password sign-in happened.
        const int signedIn = int(server.log().count(QStringLiteral("Accepted password")));
        ModalScript changed;
        changed.add(changed.ok());
        play(1, changed);
        QCOMPARE(changed.messageTexts(),
                 QStringList{RecordingPlayback::ChangedKeyText.arg(QStringLiteral("127.0.0.1:%1").arg(server.port()))});
        QCOMPARE(changed.messages[0].icon, IconError);
        QCOMPARE(changed.unexpected, QStringList());
        QCOMPARE(int(server.log().count(QStringLiteral("Accepted password"))), signedIn);
    }
};

// Provides main() for this test object.
TIRVANTA_TEST_MAIN(TestRecordingPlayback)
#include "tst_recordingplayback.moc"
