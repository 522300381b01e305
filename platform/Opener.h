#pragma once
// Opens a file or a web address with the desktop's program for it (help file,
// web site, exported workbooks). Tests replace the handler to see what would
// have been opened without starting anything.

#include <QUrl>

#include <functional>

namespace Opener {

using Handler = std::function<bool(const QUrl &)>;

// True when the desktop took the request.
bool open(const QUrl &url);
// Replaces how requests are carried out; an empty handler restores the desktop's.
void setHandler(Handler handler);

} // namespace Opener
