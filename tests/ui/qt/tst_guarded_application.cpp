// SPDX-License-Identifier: Apache-2.0
#include "ui/qt/guarded_application.hpp"

#include <QTest>
#include <QTimer>

#include <stdexcept>
#include <string>

// A slot that throws is told to the window and the loop goes on; without
// the guard the exception leaves exec() and ends the program.
class tst_GuardedApplication : public QObject {
    Q_OBJECT

private slots:
    void a_slot_that_throws_is_told_and_the_loop_goes_on()
    {
        auto* application = static_cast<GuardedApplication*>(QCoreApplication::instance());
        std::string told;
        application->on_failure = [&told](const std::string& what) { told = what; };
        bool later_ran = false;
        QTimer::singleShot(0, [] { throw std::runtime_error("no thread could be started"); });
        QTimer::singleShot(0, [&later_ran] { later_ran = true; });
        QTRY_VERIFY(later_ran);
        QCOMPARE(told, std::string("no thread could be started"));
        application->on_failure = {};
    }
};

int main(int argc, char* argv[])
{
    GuardedApplication application(argc, argv);
    tst_GuardedApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_guarded_application.moc"
