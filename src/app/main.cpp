// SPDX-License-Identifier: Apache-2.0
#include "core/worker_pool.hpp"
#include "settings/config_location.hpp"
#include "settings/saved_pair.hpp"
#include "ui/qt/guarded_application.hpp"
#include "ui/qt/qt_translation.hpp"
#include "ui/qt/qt_window.hpp"
#include "ui/start_roots.hpp"

#include <QMainWindow>

#include <iostream>

// Opens the Qt window on the saved pair of roots and runs the event loop, whose result is the exit
// status. The application object comes before the widgets, as Qt requires.
int main(int argc, char* argv[])
{
    const FileUtils::ConfigLocation settings = FileUtils::process_config_location();
    std::cout << "Max workers called: " << FileUtils::MAX_WORKERS << std::endl;

    GuardedApplication application(argc, argv);
    install_french_qt_texts(application); // without it, the folder dialog speaks English
    QMainWindow root;
    QtWindow window(&root, start_roots(FileUtils::load_directories(settings)), settings);
    // Set once the window exists, because the handler holds a reference to it. The reason goes to
    // the action line and the status returns to rest.
    application.on_failure = [&window](const std::string& what) {
        window.logic().set_action(what);
        window.logic().set_status(FileSync::at_rest_status);
    };
    return QApplication::exec();
}
