// Start to the login window, timed from outside as a whole process: the
// program started with TIRVANTA_EXIT_AT_LOGIN_PAINT set ends right after the
// login window's first paint; beside it, in turns, a bare Qt dialog
// (bench/bare_dialog.cpp) that ends after its own first paint. Each time runs
// from the start of the process to its end, as the operating system sees it.
//
//   build/bench/bench_startup [--runs 21] [--program PATH] [--bare PATH]
//
// Both run on the platform the environment names (QT_QPA_PLATFORM: xcb under
// a display, or offscreen), with settings of their own in a scratch folder.

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

extern char **environ;

#ifndef TIRVANTA_PROGRAM
#define TIRVANTA_PROGRAM ""
#endif
#ifndef BARE_DIALOG
#define BARE_DIALOG ""
#endif

namespace {

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Runs the program to its end; its wall time in milliseconds.
double timeRun(const std::string &path, const std::vector<std::string> &environment)
{
    std::vector<char *> env;
    for (const std::string &e : environment)
        env.push_back(const_cast<char *>(e.c_str()));
    env.push_back(nullptr);
    char *argv[] = {const_cast<char *>(path.c_str()), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const double start = nowMs();
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, path.c_str(), &quiet, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&quiet);
    if (failed)
        throw std::runtime_error("cannot start " + path);
    int status = 0;
    waitpid(pid, &status, 0);
    const double elapsed = nowMs() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(path + " did not end cleanly (is there a display? QT_QPA_PLATFORM=offscreen runs without one)");
    return elapsed;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void print(const char *what, const std::vector<double> &v)
{
    std::printf("  %-34s median %7.1f ms   min %7.1f   max %7.1f\n", what, median(v), *std::min_element(v.begin(), v.end()),
                *std::max_element(v.begin(), v.end()));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int runs = 21;
    std::string program = TIRVANTA_PROGRAM, bare = BARE_DIALOG;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--runs")
            runs = args[++i].toInt();
        else if (args[i] == u"--program")
            program = args[++i].toStdString();
        else if (args[i] == u"--bare")
            bare = args[++i].toStdString();
    }
    if (program.empty() || bare.empty() || runs < 1) {
        std::fprintf(stderr, "give --program and --bare (the paths of the program and of bare_dialog)\n");
        return 2;
    }

    // Settings and private files of the runs' own: the user's are neither read nor changed.
    QTemporaryDir scratch;
    // A private folder of their own too, so that a copy of the program the
    // user has open is not found as "already running".
    const std::string dir = scratch.path().toStdString();
    mkdir((dir + "/runtime").c_str(), 0700);
    const char *replaced[] = {"TIRVANTA_USER_SETTINGS=", "TIRVANTA_SYSTEM_SETTINGS=", "XDG_RUNTIME_DIR="};
    std::vector<std::string> environment;
    for (char **e = environ; *e; ++e) {
        const std::string entry = *e;
        if (std::none_of(std::begin(replaced), std::end(replaced), [&](const char *p) { return entry.rfind(p, 0) == 0; }))
            environment.push_back(entry);
    }
    environment.push_back("TIRVANTA_USER_SETTINGS=" + dir + "/user.ini");
    environment.push_back("TIRVANTA_SYSTEM_SETTINGS=" + dir + "/system.ini");
    environment.push_back("XDG_RUNTIME_DIR=" + dir + "/runtime");
    std::vector<std::string> programEnvironment = environment;
    programEnvironment.push_back("TIRVANTA_EXIT_AT_LOGIN_PAINT=1");

    try {
        // Warm-up: the files both read are in the cache, as on any start but the first after boot.
        timeRun(program, programEnvironment);
        timeRun(bare, environment);
        std::vector<double> ours, yardstick, ratios;
        for (int i = 0; i < runs; ++i) {
            ours.push_back(timeRun(program, programEnvironment));
            yardstick.push_back(timeRun(bare, environment));
            ratios.push_back(ours.back() / yardstick.back());
        }
        std::printf("start to the first paint of the window, %d runs each, in turns (%s)\n", runs,
                    qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("default platform")).toUtf8().constData());
        print("program, to the login window", ours);
        print("bare Qt dialog", yardstick);
        std::printf("  %-34s median %7.2f\n", "ratio (pair by pair)", median(ratios));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
