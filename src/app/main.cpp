#include "core/worker_pool.hpp"
#include "settings/config_location.hpp"
#include "ui/interface.hpp"

#include <QApplication>
#include <QMainWindow>

#include <iostream>

int main(int argc, char* argv[])
{
    FileUtils::fix_config_location();
    std::cout << "Max workers called: " << FileUtils::MAX_WORKERS << std::endl;

    QApplication application(argc, argv);
    QMainWindow window;
    Interface interface(&window);
    return QApplication::exec();
}
