// tirvanta-shots <folder> [scene…]: saves pictures of the program's windows
// into <folder> for a person to look at; every scene when none is named.
// Windows are drawn off screen on a 1280 × 800 screen unless QT_QPA_PLATFORM
// names another platform (xcb under Xvfb).
#include "ImageModuleUnit.h"
#include "Shots.h"
#include "TestMain.h"

#include <QApplication>
#include <QDir>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace {

QList<Shots::Scene> allScenes()
{
    return Shots::sharedScenes() + Shots::addressBookScenes() + Shots::searchScenes() + Shots::exchangeScenes();
}

void usage(const QList<Shots::Scene> &scenes)
{
    std::fprintf(stderr, "usage: tirvanta-shots <folder> [scene...]\nscenes:");
    for (const Shots::Scene &scene : scenes)
        std::fprintf(stderr, " %s", qPrintable(scene.name));
    std::fprintf(stderr, "\n");
}

} // namespace

int main(int argc, char *argv[])
{
    TestEnvironment::isolate();
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" TIRVANTA_SOURCE_DIR "/tests/data/screen-1280x800.json");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    ImageModule = new TImageModule; // the program's look, right to left

    const QList<Shots::Scene> scenes = allScenes();
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first().startsWith(u'-')) {
        usage(scenes);
        return 2;
    }
    const QString dir = QDir(args.takeFirst()).absolutePath();
    QList<Shots::Scene> chosen;
    for (const QString &name : args) {
        const auto it = std::find_if(scenes.begin(), scenes.end(), [&](const Shots::Scene &s) {
            return s.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (it == scenes.end()) {
            std::fprintf(stderr, "no scene %s\n", qPrintable(name));
            usage(scenes);
            return 2;
        }
        chosen << *it;
    }
    if (chosen.isEmpty())
        chosen = scenes;
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(dir));
        return 2;
    }

    int failed = 0;
    for (const Shots::Scene &scene : chosen) {
        std::fprintf(stderr, "%s\n", qPrintable(scene.name));
        try {
            scene.run(dir);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s failed: %s\n", qPrintable(scene.name), e.what());
            ++failed;
        }
    }
    std::fprintf(stderr, "pictures in %s\n", qPrintable(dir));
    return failed ? 1 : 0;
}
