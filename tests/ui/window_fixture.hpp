#pragma once

#include "ui/interface.hpp"

#include <QMainWindow>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <string>

class QListWidget;

// Two roots in a temporary folder, the settings file pointed there, and the
// window built on them.
class WindowFixture {
public:
    WindowFixture();
    ~WindowFixture();

    std::string left(const std::string& relative = "") const;
    std::string right(const std::string& relative = "") const;
    std::string config_file() const;

    // Creates a file of `size` bytes, or a folder when the path ends in "/".
    static void make(const std::string& path, std::size_t size = 0);
    static std::string read(const std::string& path);

    // Builds the window on the saved pair (left, right) and waits until the
    // first marking pass is over.
    Interface& open();
    Interface& interface() { return *interface_; }
    // Closes the window as the user does, workers still running.
    void close();

    static QStringList rows(const QListWidget* listbox);
    // A press on a row, as the user makes it.
    static void click_row(QListWidget* listbox, int row);
    // Waits until a refresh newer than `after` has shown its rows, no row is
    // pending and the status line is back at rest.
    bool wait_until_marked(std::uint64_t after = 0);

private:
    QTemporaryDir folder_;
    std::unique_ptr<QMainWindow> window_;
    std::unique_ptr<Interface> interface_;
};
