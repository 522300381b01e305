#pragma once
// The screenshot tool: pictures of the program's windows for a person to look
// at, not checks. Each scene sets up its data on a database of its own, shows
// its windows as a user gets them and saves them into the folder it is given.
// A scene that cannot do its part throws Shots::Failed; the tool goes on with
// the next one.

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <stdexcept>

class QWidget;

namespace Shots {

struct Failed : std::runtime_error
{
    explicit Failed(const QString &why) : std::runtime_error(why.toStdString()) {}
};

struct Scene
{
    QString name;
    std::function<void(const QString &dir)> run;
};

// The scenes of each area, in the order the tool runs them.
QList<Scene> sharedScenes();
QList<Scene> addressBookScenes();
QList<Scene> searchScenes();
QList<Scene> exchangeScenes();

// A fresh database "shots_<scene>" and fresh program-wide objects: system
// parameters and a signed-in user who holds no rights yet.
void freshProgram(const QString &scene);
// The office the printouts name: its name and a plain logo.
void office();

void check(bool ok, const QString &why);
// The named control of a window; one that is not there fails the scene.
template <class T> T *control(QObject *window, const QString &name)
{
    T *found = window->findChild<T *>(name);
    check(found, QStringLiteral("no control ") + name);
    return found;
}
// Until `done` holds, letting the windows work; false when `ms` ran out.
bool waitFor(const std::function<bool()> &done, int ms = 5000);
// Waits until the window is on the screen.
void exposed(QWidget *window);
// Saves a picture of the window as <dir>/<file>; false when it could not.
// Inside a modal window's step, where nothing may throw, use this and check later.
bool grabTo(QWidget *window, const QString &dir, const QString &file);
void save(QWidget *window, const QString &dir, const QString &file);
// Pages of a PDF as PNG files <prefix>-<n>.png (pdftoppm), at `dpi`.
void pdfPages(const QString &pdf, const QString &prefix, int dpi);

} // namespace Shots
