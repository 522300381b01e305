#pragma once
// The small player of a downloaded call recording: a position slider under
// the media player, moved every half second by the player's position; only a
// user's move of the slider seeks. Playing starts when the window is shown;
// closing stops, lets go of the file and frees the window. Each playback
// makes a window of its own.

#include "ImageModuleUnit.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QSlider;
class QTimer;
namespace Ui { class TVoicePlayerFrm; }

class TVoicePlayerFrm : public QDialog
{
    Q_OBJECT

public:
    static constexpr int ClientWidth = 294;
    static constexpr int ClientHeight = 41;
    static constexpr int TimerInterval = 500; // ms

    explicit TVoicePlayerFrm(QWidget *parent = nullptr);
    ~TVoicePlayerFrm() override;

    // The file the media player opens when the window is shown.
    void setFileName(const QString &fileName) { m_fileName = fileName; }
    QString fileName() const { return m_fileName; }

    // Whether the machine has a sound output to play on; tests stand in for
    // the sound device through this.
    static std::function<bool()> &SoundOutputAvailable();
    static const QString NoSoundOutputText;

    QMediaPlayer *MediaPlayer1() const { return m_player; }
    QSlider *AdvTrackBar1() const;
    QTimer *Timer1() const { return m_timer; }

public Q_SLOTS:
    void Timer1Timer();
    void AdvTrackBar1Changed(int position);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void FormShow();
    void FormClose();

    std::unique_ptr<Ui::TVoicePlayerFrm> ui;
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
    QTimer *m_timer = nullptr;
    QString m_fileName;
    TFormStyler AdvFormStyler1{this};
};

// The last player window made (null once it has closed).
extern QPointer<TVoicePlayerFrm> VoicePlayerFrm;
