#include "Opener.h"

#include <QDesktopServices>

namespace {

Opener::Handler &handler()
{
    static Opener::Handler h;
    return h;
}

} // namespace

namespace Opener {

bool open(const QUrl &url)
{
    if (handler())
        return handler()(url);
    return QDesktopServices::openUrl(url);
}

void setHandler(Handler h)
{
    handler() = std::move(h);
}

} // namespace Opener
