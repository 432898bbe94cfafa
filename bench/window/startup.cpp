// bench_window_startup [RUNS]: the time from the program's start to the
// welcome box on screen, and from the welcome box's OK to the window ready
// (the tables built and every sound of the six tables loaded). Runs on the
// platform Qt is given (QT_QPA_PLATFORM=offscreen works); sound through SDL.
// The first figure is the first run's (a cold start); the second is the
// median over RUNS windows (default 5).

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "programs/window/main_window.h"

int main(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "sanguo-bench-window";
    std::filesystem::create_directories(dir);

    std::vector<double> toWelcome, toReady;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        sanguo::WindowOptions options;
        options.configDir = dir;
        auto window = std::make_unique<sanguo::MainWindow>(options);
        bool ready = false;
        window->setReadyHandler([&ready] { ready = true; });
        window->start();
        while (!window->openDialog() || !window->openDialog()->isVisible()) QCoreApplication::processEvents();
        toWelcome.push_back(run == 0 ? sinceStart.nsecsElapsed() / 1e6 : t.nsecsElapsed() / 1e6);
        QElapsedTimer ok;
        ok.start();
        window->openDialog()->accept();
        while (!ready) QCoreApplication::processEvents();
        toReady.push_back(ok.nsecsElapsed() / 1e6);
        window.reset();
    }
    std::vector<double> sorted = toReady;
    std::sort(sorted.begin(), sorted.end());
    std::printf("start of the program to the welcome box (first run, cold): %8.1f ms\n", toWelcome.front());
    if (runs > 1) {
        std::vector<double> later(toWelcome.begin() + 1, toWelcome.end());
        std::sort(later.begin(), later.end());
        std::printf("a new window to the welcome box (median of %d):          %8.1f ms\n", runs - 1,
                    later[later.size() / 2]);
    }
    std::printf("welcome box's OK to the window ready (median of %d):     %8.1f ms  (target < 500 ms)\n", runs,
                sorted[sorted.size() / 2]);
    std::printf("welcome box's OK to the window ready (slowest):          %8.1f ms\n", sorted.back());
    std::filesystem::remove_all(dir);
    return 0;
}
