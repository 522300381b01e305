/*
 * Finds or makes the program's private folder. It first tries XDG_RUNTIME_DIR, but only when that
 * folder is a real directory owned by this user and closed to others; otherwise it uses the
 * generic cache location. makePrivate creates the subfolder with mode 0700, accepts one already
 * there only when lstat shows a directory owned by this user, and removes any group or other
 * access it finds.
 */
#include "PrivateDir.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// True when `dir` is a real folder of this user that nobody else may enter.
bool isPrivateFolder(const QByteArray &dir)
{
    struct stat st {};
    if (lstat(dir.constData(), &st) != 0)
        return false;
    // lstat does not follow links, so a symbolic link fails S_ISDIR. The 077 mask covers every
    // group and other permission bit.
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

QString makePrivate(const QString &parent)
{
    if (parent.isEmpty())
        return {};
    const QString dir = QDir::cleanPath(parent) + QStringLiteral("/TirvantaSys");
    const QByteArray native = QFile::encodeName(dir);
    if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st {};
    if (lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return {};
    if ((st.st_mode & 077) != 0 && chmod(native.constData(), 0700) != 0)
        return {};
    return dir + QLatin1Char('/');
}

} // namespace

namespace PrivateDir {

QString path()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(QFile::encodeName(runtime))) {
        const QString dir = makePrivate(runtime);
        if (!dir.isEmpty())
            return dir;
    }
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir().mkpath(cache))
        return {};
    return makePrivate(cache);
}

QString tempPath(int maxLength)
{
    const QString dir = path();
    return dir.size() > maxLength ? QString() : dir;
}

} // namespace PrivateDir
