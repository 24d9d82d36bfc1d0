// SPDX-License-Identifier: Apache-2.0
#include "window_panel.hpp"

#include "settings/config_location.hpp"
#include "settings/saved_pair.hpp"
#include "ui/qt/qt_window.hpp"
#include "ui/start_roots.hpp"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMetaObject>
#include <QTemporaryDir>

#include <exception>
#include <thread>

namespace bench {

bool run_with_window_panel(int argc, char** argv, const PanelJob& job, std::string& error)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The window opens on two empty roots of its own, so its start-up refresh
    // and the one after a mirror cost nothing, and no saved pair of the
    // user's is read or written.
    QTemporaryDir roots;
    if (!roots.isValid() || !QDir(roots.path()).mkdir("left") || !QDir(roots.path()).mkdir("right")) {
        error = "cannot make the window's temporary roots";
        return false;
    }
    const FileUtils::ConfigLocation settings{roots.filePath("config").toStdString(),
                                             roots.filePath("config/directories.json").toStdString()};
    FileUtils::save_directories(settings, roots.filePath("left").toStdString(), roots.filePath("right").toStdString());

    int arguments = argc;
    QApplication application(arguments, argv);
    QMainWindow window;
    QtWindow view(&window, start_roots(FileUtils::load_directories(settings)), settings);
    Interface& panel = view.logic();
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            job(panel);
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&application, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    QApplication::exec();
    worker.join();
    if (failure) {
        std::rethrow_exception(failure);
    }
    return true;
}

} // namespace bench
