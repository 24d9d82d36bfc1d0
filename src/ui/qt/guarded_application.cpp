// SPDX-License-Identifier: Apache-2.0
#include "ui/qt/guarded_application.hpp"
#include "words/failure_text.hpp"

#include <exception>

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        if (on_failure) {
            on_failure(FileUtils::describe(error));
        }
    } catch (...) {
        if (on_failure) {
            on_failure("unknown failure");
        }
    }
    return false;
}
