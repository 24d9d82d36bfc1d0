// SPDX-License-Identifier: Apache-2.0
#include "ui/qt/guarded_application.hpp"

#include <exception>

// Delivers each event inside a try block, so an exception from a handler reaches on_failure, if
// set, instead of unwinding through Qt's event loop; the event then answers false.
bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        if (on_failure) {
            on_failure(error.what());
        }
    } catch (...) {
        if (on_failure) {
            on_failure("unknown failure");
        }
    }
    return false;
}
