// SPDX-License-Identifier: Apache-2.0
// zembrill-panel-cost [CHANGES]
//
// What one status panel change costs a worker when the window's own panel
// carries it out (offscreen): a mirror makes about five per file. Prints one
// JSON line with the nanoseconds per change.

#include "settings/config_location.hpp"
#include "settings/saved_pair.hpp"
#include "ui/qt/qt_window.hpp"
#include "ui/start_roots.hpp"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMetaObject>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

// Opens a window on two empty temporary folders, then lets a worker thread repeat a fixed round of
// five panel calls while this thread runs the event loop. The worker stores its elapsed time, asks
// the application to quit and ends. Main joins it before reading that time, so the shared variable
// needs no lock. Work the interface thread does after the last call has returned is outside the
// figure.
int main(int argc, char** argv)
{
    const long files = argc > 1 ? std::atol(argv[1]) : 100000;
    // Qt reads this variable when the application object is built, so it is set before that; a
    // platform chosen by the user is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Declared before the window, so the folders are removed only after the window is gone.
    QTemporaryDir roots;
    QDir(roots.path()).mkdir("left");
    QDir(roots.path()).mkdir("right");
    const FileUtils::ConfigLocation settings{roots.filePath("config").toStdString(),
                                             roots.filePath("config/directories.json").toStdString()};
    FileUtils::save_directories(settings, roots.filePath("left").toStdString(), roots.filePath("right").toStdString());

    QApplication application(argc, argv);
    QMainWindow window;
    QtWindow view(&window, start_roots(FileUtils::load_directories(settings)), settings);
    Interface& panel = view.logic();
    double seconds = 0;
    std::thread worker([&] {
        const std::string action = "Checking /media/source/Photos/2026/IMG_0001.jpg (2.4Mo)\n   \u2514> /media/copy/x";
        const std::string statistics = "Taille totale: 1.2Go/1.6Go\nFichiers totaux: 50000/100000 fichiers\n\n"
                                       "Vitesse d'écriture: --.-/s\nVitesse de lecture: 51234.00 fichiers/s";
        const auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < files; ++i) {
            panel.set_action(action, FileSync::TextColour::green);
            panel.set_statistics(statistics);
            panel.set_bar_value(FileSync::ProgressBar::files, i);
            panel.set_bar_value(FileSync::ProgressBar::size, i * 4096);
            panel.flush();
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Queued, so that quit runs on the main thread. Should the worker finish before exec
        // starts, the request waits and still ends the loop, where a direct call would be lost.
        QMetaObject::invokeMethod(&application, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    QApplication::exec();
    worker.join();
    // For example, 0.5 seconds for 100000 rounds is 500000 changes, or 1000.0 ns each.
    std::printf("{\"files\": %ld, \"changes\": %ld, \"seconds\": %.4f, \"ns_per_change\": %.1f}\n", files, files * 5,
                seconds, seconds * 1e9 / static_cast<double>(files * 5));
    return 0;
}
