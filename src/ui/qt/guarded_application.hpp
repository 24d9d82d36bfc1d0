// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QApplication>

#include <functional>
#include <string>

// The Qt event loop as a boundary: an exception leaving any slot or event
// handler is caught here and told to `on_failure` (the window's action
// line), instead of leaving exec() and ending the program.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override;

    std::function<void(const std::string& what)> on_failure;
};
