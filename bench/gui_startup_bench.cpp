// SPDX-License-Identifier: GPL-3.0-or-later
// How long quorvane takes from its start to the first paint of the filled list, with a
// 1.44 MB image on its command line (the goal is 300 ms).
//
// Run without arguments, it makes the image, starts itself RUNS times (default 20) as
// the program would start, and prints the fastest, median and slowest time. Each child
// goes through the program's own start-up (settings, application, main window, the
// image of the command line), notes the moment the list first paints with items in it,
// measured from the moment the parent started it, and exits.

#include "filelist/file_list_box.h"
#include "image/memory_image.h"
#include "shell/gui/main_window.h"
#include "shell/settings.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* startVariable = "QUORVANE_BENCH_START_NS";

long long nowNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// Quits at the first paint of the list's viewport that shows entries.
class FirstPaintWatch : public QObject {
  public:
    FirstPaintWatch(long long start, const FileListBox* list) : start(start), list(list) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && list->itemCount() > 0 && !done) {
            done = true;
            std::printf("%.3f\n", double(nowNanoseconds() - start) / 1e6);
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

  private:
    long long start;
    const FileListBox* list;
    bool done = false;
};

// One start of the program, as quorvane's own main runs it.
int runChild(int argc, char** argv, long long start) {
    loadSettings();
    std::string commandLine;
    for (int i = 1; i < argc; ++i)
        commandLine += (i > 1 ? " " : "") + std::string(argv[i]);
    int qtArgumentCount = 1;
    QApplication application(qtArgumentCount, argv);
    MainWindow window(commandLine);
    FirstPaintWatch watch(start, window.listBox());
    window.listBox()->viewport()->installEventFilter(&watch);
    // A list that never fills (an unreadable image) ends the run without a time.
    QTimer::singleShot(10000, qApp, &QCoreApplication::quit);
    window.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    if (const char* start = std::getenv(startVariable))
        return runChild(argc, argv, std::atoll(start));

    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    QTemporaryDir scratch;
    std::string image = scratch.filePath(QStringLiteral("bench.img")).toStdString();
    std::string sample = std::string(QUORVANE_SOURCE_DIR) + "/scripts/make-sample-image.sh";
    std::string command =
        "MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null sh '" + sample + "' '" + image + "'";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "gui_startup_bench: could not make the image\n");
        return 1;
    }
    setenv("XDG_CONFIG_HOME", scratch.filePath(QStringLiteral("config")).toUtf8().constData(), 1);
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        int output[2];
        if (pipe(output) != 0) return 1;
        long long start = nowNanoseconds();
        pid_t child = fork();
        if (child == 0) {
            dup2(output[1], STDOUT_FILENO);
            close(output[0]);
            setenv(startVariable, std::to_string(start).c_str(), 1);
            execl("/proc/self/exe", argv[0], image.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(output[1]);
        char text[64] = {};
        ssize_t got = read(output[0], text, sizeof text - 1);
        close(output[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (got > 0) times.push_back(std::atof(text));
    }
    if (times.empty()) {
        std::fprintf(stderr, "gui_startup_bench: no run painted its list\n");
        return 1;
    }
    std::sort(times.begin(), times.end());
    std::printf("start-up to first paint of the filled list, %zu runs: fastest %.1f ms, "
                "median %.1f ms, slowest %.1f ms\n",
                times.size(), times.front(), times[times.size() / 2], times.back());
    return 0;
}
