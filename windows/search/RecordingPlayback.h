#pragma once
// Playing a call's recording: the Asterisk server's parameters are read from
// the database, the file is fetched over SFTP into the private folder and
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
// column). Runs on the caller's thread; the player window is modal.
void Play(const QString &recordingFile, QWidget *parent);

} // namespace RecordingPlayback
