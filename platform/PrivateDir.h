#pragma once
// The folder where the program writes files for itself (the office logo for
// the printouts, a downloaded recording, exports): private to the user
// (mode 0700, owned by the user, not a link) and never a guessable name in a
// shared folder such as /tmp.
//
// It is "TirvantaSys" inside $XDG_RUNTIME_DIR when that is the user's own
// private folder, else inside the user's cache folder (~/.cache).

#include <QString>

namespace PrivateDir {

// The folder with a trailing "/", created when missing; "" when no private
// folder can be had (the folder exists but belongs to someone else, or is a
// link, or cannot be made).
QString path();

// path(), or "" when it is longer than maxLength characters.
QString tempPath(int maxLength = 100);

} // namespace PrivateDir
