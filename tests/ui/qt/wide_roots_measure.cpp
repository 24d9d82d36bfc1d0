// SPDX-License-Identifier: Apache-2.0
// Measures the Qt window on wide roots and prints its figures; it asserts
// nothing. ui_qt_wide_roots LEFT RIGHT prints, in seconds from the start:
// the window up with every row listed, the last marker shown, and how long
// End and Home keys posted to the left list took to act during marking
// (the same figures as the Win32 window's measure).
#include "ui/qt/qt_window.hpp"
#include "ui/qt/side_panel.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMainWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool pending(const std::string& row) { return row.rfind("...", 0) == 0; }

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: ui_qt_wide_roots LEFT RIGHT\n");
        return 2;
    }
    const Clock::time_point start = Clock::now();
    QMainWindow root;
    QtWindow window(&root, RootPair{argv[1], argv[2]}, FileUtils::process_config_location());
    root.showMaximized();
    QListWidget* left = window.side(SideId::left).listbox;
    while (left->count() == 0) {
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    const int count = left->count();
    QApplication::processEvents(); // the rows drawn once
    std::printf("rows %d, window up and listed: %.2f s\n", count, seconds_since(start));
    std::fflush(stdout);

    // A row is selected first, as a person would have; each key then moves
    // the selection to the row it leads to (End: the last, Home: the first),
    // and it has acted when the list's current row becomes that row.
    left->setCurrentRow(0);
    int wanted = -1;
    Clock::time_point acted{};
    QObject::connect(left, &QListWidget::currentRowChanged, [&](int row) {
        if (row == wanted) {
            acted = Clock::now();
        }
    });
    std::vector<double> waits;
    Clock::time_point last_key = Clock::now();
    Clock::time_point last_report = Clock::now();
    int key = 0;
    const Side& logic_left = window.logic().side(SideId::left);
    for (;;) {
        QApplication::processEvents(QEventLoop::AllEvents, 1);
        const std::vector<std::string>& rows = logic_left.rows();
        if (!pending(rows.front()) && !pending(rows.back()) &&
            window.logic().panel_state().status == "A l'arrêt") {
            break;
        }
        if (Clock::now() - last_report > std::chrono::seconds(5)) {
            const auto left_pending = std::count_if(rows.begin(), rows.end(), pending);
            std::printf("  %.1f s: %ld rows pending, %zu keys\n", seconds_since(start), static_cast<long>(left_pending),
                        waits.size());
            std::fflush(stdout);
            last_report = Clock::now();
        }
        if (Clock::now() - last_key > std::chrono::milliseconds(500)) {
            const bool end = key++ % 2 == 0;
            wanted = end ? count - 1 : 0;
            acted = {};
            const Clock::time_point sent = Clock::now();
            QApplication::postEvent(left, new QKeyEvent(QEvent::KeyPress, end ? Qt::Key_End : Qt::Key_Home,
                                                        Qt::NoModifier));
            while (acted == Clock::time_point{} && seconds_since(sent) < 20) {
                QApplication::processEvents(QEventLoop::AllEvents, 1);
            }
            waits.push_back(acted == Clock::time_point{} ? seconds_since(sent)
                                                         : std::chrono::duration<double>(acted - sent).count());
            last_key = Clock::now();
        }
    }
    std::printf("last marker: %.2f s\n", seconds_since(start));
    double longest = 0;
    double total = 0;
    for (const double wait : waits) {
        longest = std::max(longest, wait);
        total += wait;
    }
    std::printf("keys during marking: %zu, first %.3f s, mean %.3f s, longest %.3f s\n", waits.size(),
                waits.empty() ? 0.0 : waits.front(), waits.empty() ? 0.0 : total / static_cast<double>(waits.size()),
                longest);
    return 0;
}
