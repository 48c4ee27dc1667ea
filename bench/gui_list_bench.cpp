// SPDX-License-Identifier: GPL-3.0-or-later
// How long one refreshFileList takes for a directory of 2 000 entries (the goal is one
// frame, 16 ms), and the same followed by the repaint of the list it causes.

#include "filelist/file_list_box.h"
#include "filelist/file_list_view.h"
#include "image/directory_create.h"
#include "image/inject.h"
#include "image/memory_image.h"
#include "image/new_image.h"
#include "shell/gui/main_window.h"
#include "shell/settings.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <memory>

namespace {

constexpr int entryCount = 2000;

// A new 1.44 MB image whose directory BIG holds 2 000 empty files of four kinds; the
// image's current directory is BIG afterwards.
bool makeBigDirectory(const QString& folder) {
    if (!newImage(theImage, 13) || !makeDirectory(theImage, "big")) return false;
    std::vector<FileEntry> records = theImage.fileList(sortNone);
    if (records.empty() || !theImage.enterDirectory(records.back().nodeIndex)) return false;
    const char* extensions[] = {"txt", "exe", "dat", "doc"};
    for (int i = 0; i < entryCount - 1; ++i) { // ".." is the 2 000th entry
        char name[32];
        std::snprintf(name, sizeof name, "/f%05d.%s", i, extensions[i % 4]);
        std::string path = folder.toStdString() + name;
        std::ofstream(path).put('x');
        if (!injectFile(theImage, path)) return false;
    }
    return theImage.listEntryCount() == entryCount;
}

MainWindow* window = nullptr;

void refreshOfTwoThousandEntries(benchmark::State& state) {
    for (auto _ : state)
        window->refreshFileList();
    state.counters["entries"] = double(window->listBox()->itemCount());
}
BENCHMARK(refreshOfTwoThousandEntries)->Unit(benchmark::kMillisecond);

void refreshAndRepaint(benchmark::State& state) {
    for (auto _ : state) {
        window->refreshFileList();
        window->listBox()->viewport()->repaint();
    }
}
BENCHMARK(refreshAndRepaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir scratch;
    qputenv("XDG_CONFIG_HOME", scratch.filePath(QStringLiteral("config")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgumentCount = 1;
    QApplication application(qtArgumentCount, argv);
    settings = defaultSettings();
    auto mainWindow = std::make_unique<MainWindow>();
    window = mainWindow.get();
    window->show();
    QCoreApplication::processEvents();
    if (!makeBigDirectory(scratch.path())) {
        std::fprintf(stderr, "gui_list_bench: could not build the 2 000-entry directory\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
