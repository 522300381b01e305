// The player window on a WAV made here, under the offscreen platform: no
// sound device, so what is checked is what the player reads from the file
// (status, length, position), never sound. Whether there is a sound output
// is stood in for.
#include "TestMain.h"
#include "ModalScript.h"
#include "search/VoicePlayerUnit.h"
#include "WavFixture.h"

#include <QAudioOutput>
#include <QFile>
#include <QMediaPlayer>
#include <QPointer>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestVoicePlayer : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString wav;

private Q_SLOTS:
    void initTestCase()
    {
        wav = dir.filePath(QStringLiteral("temp.wav"));
        QFile f(wav);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(MakeWav(3000));
    }

    void init()
    {
        TVoicePlayerFrm::SoundOutputAvailable() = [] { return true; };
    }

    void playsFollowsAndSeeksOnlyForTheUser()
    {
        auto *frm = new TVoicePlayerFrm;
        QPointer<TVoicePlayerFrm> guard(frm);
        frm->setFileName(wav);
        frm->show();
        QCOMPARE(frm->objectName(), QStringLiteral("VoicePlayerFrm"));
        QCOMPARE(frm->windowTitle(), QStringLiteral("پخش صدا"));
        QCOMPARE(frm->size(), QSize(294, 41));
        const Qt::WindowFlags flags = frm->windowFlags();
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(frm->Timer1()->interval(), 500);
        QVERIFY(frm->Timer1()->isActive());

        QMediaPlayer *player = frm->MediaPlayer1();
        QSlider *slider = frm->AdvTrackBar1();
        QCOMPARE(player->source(), QUrl::fromLocalFile(wav));
        QTRY_VERIFY(player->duration() > 0);
        QVERIFY2(qAbs(player->duration() - 3000) < 50, qPrintable(QString::number(player->duration())));
        QTRY_COMPARE(slider->maximum(), int(player->duration())); // the length may be refined once read
        QVERIFY(player->mediaStatus() != QMediaPlayer::InvalidMedia && player->mediaStatus() != QMediaPlayer::NoMedia);
        QCOMPARE(player->error(), QMediaPlayer::NoError);

        if (const QString shots = qEnvironmentVariable("TIRVANTA_SCREENSHOT_DIR"); !shots.isEmpty())
            frm->grab().save(shots + QStringLiteral("/voiceplayer.png"));

        // Following the player never seeks: a seek would also start playing.
        player->pause();
        QTRY_COMPARE(player->playbackState(), QMediaPlayer::PausedState);
        player->setPosition(1000);
        QTRY_COMPARE(player->position(), qint64(1000));
        frm->Timer1Timer();
        QCOMPARE(slider->value(), 1000);
        QCOMPARE(player->playbackState(), QMediaPlayer::PausedState);
        QCOMPARE(player->position(), qint64(1000));

        // A user's move seeks and plays on from there.
        slider->setValue(2000);
        QTRY_VERIFY(player->position() >= 2000);
        QCOMPARE(player->playbackState(), QMediaPlayer::PlayingState);

        // Closing stops, lets go of the file and frees the window.
        frm->close();
        QCOMPARE(player->playbackState(), QMediaPlayer::StoppedState);
        QVERIFY(player->source().isEmpty());
        QVERIFY(!frm->Timer1()->isActive());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guard.isNull());
    }

    // No sound output: the user is told, and the player closes without
    // holding the file, rather than standing still at 0.
    void noSoundOutputIsSaid()
    {
        TVoicePlayerFrm::SoundOutputAvailable() = [] { return false; };
        ModalScript script;
        script.add(script.ok());
        auto *frm = new TVoicePlayerFrm;
        QPointer<TVoicePlayerFrm> guard(frm);
        frm->setFileName(wav);
        frm->show();
        QTRY_VERIFY(script.finished());
        QCOMPARE(script.messageTexts(), QStringList{QStringLiteral("این رایانه خروجی صدا ندارد؛ فایل صدا پخش نمی شود.")});
        QCOMPARE(script.messages.first().icon, 1);
        QTRY_VERIFY(guard.isNull() || !guard->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guard.isNull());
    }
};

TIRVANTA_TEST_MAIN(TestVoicePlayer)
#include "tst_voiceplayer.moc"
