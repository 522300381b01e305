/*
 * Plays one local recording in a fixed-size tool window. On a programmatic show the window centres
 * itself on its screen and checks for a sound output. It then either opens the file and starts
 * playing, or posts a message and closes. A half-second timer copies the player's position onto
 * the slider with its signals blocked, so only a user's move reaches AdvTrackBar1Changed and
 * seeks. The slider's maximum follows the duration once it is known. done stops the timer and the
 * player and clears the source, WA_DeleteOnClose then frees the window, and the destructor clears
 * the global pointer if it still names this window.
 */
#include "VoicePlayerUnit.h"
#include "ui_VoicePlayerUnit.h"

#include "General.h"
#include "MsgKinds.h"

#include <QAudioOutput>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QUrl>

#include <climits>

QPointer<TVoicePlayerFrm> VoicePlayerFrm;

const QString TVoicePlayerFrm::NoSoundOutputText =
    QStringLiteral("این رایانه خروجی صدا ندارد؛ فایل صدا پخش نمی شود.");

// Returns a reference to one static function object, so assigning through it changes the check for
// every window shown later. By default it reports whether the system's default audio output device
// is non-null.
std::function<bool()> &TVoicePlayerFrm::SoundOutputAvailable()
{
    static std::function<bool()> available = [] { return !QMediaDevices::defaultAudioOutput().isNull(); };
    return available;
}

TVoicePlayerFrm::TVoicePlayerFrm(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::TVoicePlayerFrm>())
{
    ui->setupUi(this);
    // Each window frees itself when closed, so every playback needs a new window.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(ClientWidth, ClientHeight);

    m_player = new QMediaPlayer(this);
    m_player->setObjectName(QStringLiteral("MediaPlayer1"));
    m_output = new QAudioOutput(this);
    m_player->setAudioOutput(m_output);
    // The length is known only once the file is read; the slider follows it.
    connect(m_player, &QMediaPlayer::durationChanged, this, [this](qint64 duration) {
        const QSignalBlocker quiet(ui->AdvTrackBar1);
        // The slider holds an int, so longer durations are clamped to INT_MAX. The blocker stops a
        // value lowered by the new maximum from emitting valueChanged and seeking.
        ui->AdvTrackBar1->setMaximum(int(qMin<qint64>(duration, INT_MAX)));
    });
    connect(ui->AdvTrackBar1, &QSlider::valueChanged, this, &TVoicePlayerFrm::AdvTrackBar1Changed);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(TimerInterval);
    connect(m_timer, &QTimer::timeout, this, &TVoicePlayerFrm::Timer1Timer);
    // The timer runs from construction until FormClose stops it, including before the window is
    // shown.
    m_timer->start();

    AdvFormStyler1.CopyFrom(AppStyler());
}

TVoicePlayerFrm::~TVoicePlayerFrm()
{
    // A newer player window already stored in the global pointer is left in place.
    if (VoicePlayerFrm == this)
        VoicePlayerFrm = nullptr;
}

QSlider *TVoicePlayerFrm::AdvTrackBar1() const
{
    return ui->AdvTrackBar1;
}

void TVoicePlayerFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show, such as restoring from minimised, skips FormShow so playback does not
    // restart from the file's beginning.
    if (!event->spontaneous())
        FormShow();
}

void TVoicePlayerFrm::FormShow()
{
    if (QScreen *s = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
    if (!SoundOutputAvailable()()) {
        // Without an output the player stands still at 0 and nothing tells
        // why: say so, and close the player once the message is answered.
        QTimer::singleShot(0, this, [this] {
            ShowMsg(NoSoundOutputText, MsgOkOnly, IconError);
            close();
        });
        return;
    }
    m_player->setSource(QUrl::fromLocalFile(m_fileName));
    // Sets the maximum here in case the duration is already known when the source is set.
    if (m_player->duration() > 0) {
        const QSignalBlocker quiet(ui->AdvTrackBar1);
        ui->AdvTrackBar1->setMaximum(int(qMin<qint64>(m_player->duration(), INT_MAX)));
    }
    m_player->play();
}

void TVoicePlayerFrm::Timer1Timer()
{
    // Following the player is not a user's move: it must not seek.
    const QSignalBlocker quiet(ui->AdvTrackBar1);
    ui->AdvTrackBar1->setValue(int(qMin<qint64>(m_player->position(), INT_MAX)));
}

void TVoicePlayerFrm::AdvTrackBar1Changed(int position)
{
    // Every user move both seeks and resumes playing, even after playback stopped at the end.
    m_player->setPosition(position);
    m_player->play();
}

void TVoicePlayerFrm::done(int result)
{
    // Releases the player and the file before the base class hides the dialog and deletion
    // follows.
    FormClose();
    QDialog::done(result);
}

void TVoicePlayerFrm::FormClose()
{
    m_timer->stop();
    m_player->stop();
    // Lets go of the file, so that it can be removed or replaced at once.
    m_player->setSource(QUrl());
}
