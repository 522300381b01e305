#pragma once
// Playing a call's recording: the Asterisk server's parameters are read from
// the database, the file is fetched over SFTP into the private folder (on a
// worker, with progress and a cancel) and
// played in a player window of its own. The server's host key is checked
// against the program's known-hosts file: a new key is shown and kept only
// when the user accepts it, a changed one is refused.

#include <QString>

class QWidget;

namespace RecordingPlayback {

// Texts of this system's own, beside the SFTP library's error texts.
extern const QString BadNameText;
extern const QString BadPortText;
extern const QString NoFolderText;
extern const QString UnknownKeyText; // %1 host and port, %2 the fingerprint
extern const QString ChangedKeyText; // %1 host and port

// The setting naming the known-hosts file, and the file itself: the setting's
// value, else "sftp_known_hosts" beside the user's settings file (a folder
// that survives a restart, unlike the private runtime folder).
extern const QString KnownHostsSetting;
QString KnownHostsFile();

// Whether a recording's name may be put after the recordings folder: not
// empty, no "/", "\", ".." and no control character.
bool IsSafeName(const QString &recordingFile);
// `folder` + "temp" + the name's extension with its dot, the extension kept
// to letters and digits (at most 8); just "temp" when nothing is left.
QString LocalFileName(const QString &folder, const QString &recordingFile);

// The whole command for one recording file name (the search grid's hidden
// column). The download runs on a worker, in a window of its own
// ("RecordingDownload": DownloadTitle, DownloadText, a bar and a cancel) that
// leaves the program answering; the player window, modal, opens once the
// file is whole. A cancelled or failed download leaves no file. One download
// at a time: another command meanwhile brings its window to the front.
void Play(const QString &recordingFile, QWidget *parent);
extern const QString DownloadTitle;
extern const QString DownloadText;
// A download is under way.
bool Downloading();

} // namespace RecordingPlayback
