// SPDX-License-Identifier: Apache-2.0
#include "core/worker_pool.hpp"
#include "settings/config_location.hpp"
#include "settings/saved_pair.hpp"
#include "ui/qt/guarded_application.hpp"
#include "ui/qt/qt_translation.hpp"
#include "ui/qt/qt_window.hpp"
#include "ui/start_roots.hpp"
#include "ui/window_arguments.hpp"

#include <QMainWindow>

#include <iostream>
#include <string>
#include <vector>

namespace {

// Prints what the command line asked for instead of the window; false when
// the window is to open.
bool answered(const WindowArguments::Answer& answer)
{
    if (answer.request == WindowArguments::Request::open_window) {
        return false;
    }
    (answer.status == 0 ? std::cout : std::cerr) << answer.text << std::flush;
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    // Help and version come before the toolkit, which would need a display.
    if (const WindowArguments::Answer early = WindowArguments::read({argv + 1, argv + argc}, {});
        answered(early)) {
        return early.status;
    }
    const FileUtils::ConfigLocation settings = FileUtils::process_config_location();

    GuardedApplication application(argc, argv);
    // What the toolkit left of the command line (it takes -platform and its kin).
    std::vector<std::string> left;
    for (int i = 1; i < argc; ++i) {
        left.emplace_back(argv[i]);
    }
    if (const WindowArguments::Answer late = WindowArguments::read(left, {.toolkit_read = true}); answered(late)) {
        return late.status;
    }
    std::cout << "Max workers called: " << FileUtils::MAX_WORKERS << std::endl;
    install_french_qt_texts(application); // without it, the folder dialog speaks English
    QMainWindow root;
    QtWindow window(&root, start_roots(FileUtils::load_directories(settings)), settings);
    application.on_failure = [&window](const std::string& what) {
        window.logic().set_action(what);
        window.logic().set_status(FileSync::at_rest_status);
    };
    return QApplication::exec();
}
