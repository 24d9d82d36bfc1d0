// SPDX-License-Identifier: Apache-2.0
#include "core/worker_pool.hpp"
#include "settings/config_location.hpp"
#include "settings/saved_pair.hpp"
#include "ui/qt/qt_translation.hpp"
#include "ui/qt/qt_window.hpp"
#include "ui/start_roots.hpp"

#include <QApplication>
#include <QMainWindow>

#include <iostream>

int main(int argc, char* argv[])
{
    FileUtils::fix_config_location();
    std::cout << "Max workers called: " << FileUtils::MAX_WORKERS << std::endl;

    QApplication application(argc, argv);
    install_french_qt_texts(application); // without it, the folder dialog speaks English
    QMainWindow root;
    QtWindow window(&root, start_roots(FileUtils::load_directories()));
    return QApplication::exec();
}
