#pragma once
// Opens a file or a web address with the desktop's program for it (help file,
// web site, exported workbooks). Tests replace the handler to see what would
// have been opened without starting anything.

#include <QUrl>

#include <functional>

namespace Opener {

using Handler = std::function<bool(const QUrl &)>;

// True when the desktop took the request. A local file goes to the desktop's
// opener ("xdg-open"), whose answer is awaited: false when it says that no
// program opens the file, or when there is no opener. The window keeps
// painting meanwhile but takes no input. An opener still busy after a few
// seconds is taken to be running the program it chose, and open() answers
// true; should it still fail after all, `refusedLater` runs then.
bool open(const QUrl &url, const std::function<void()> &refusedLater = {});
// Replaces how requests are carried out; an empty handler restores the desktop's.
void setHandler(Handler handler);

} // namespace Opener
