// SPDX-License-Identifier: Apache-2.0
// Measures the Win32 window on wide roots and prints its figures; it asserts
// nothing. ui_win32_wide_roots LEFT RIGHT prints, in seconds from the start:
// the window up with every row listed, the last marker shown, and how long
// End and Down keys posted to the left list took to act during marking.
#include "core/wide_text.hpp"
#include "ui/marking_pass.hpp"
#include "ui/merged_listing.hpp"
#include "ui/win32/win32_window.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Handles one waiting message, as the program's own loop would; false
// when none was waiting.
bool pump_one()
{
    MSG message{};
    if (!::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        return false;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
    return true;
}

void pump()
{
    while (pump_one()) {
    }
}

std::wstring row_text(HWND list, LRESULT row)
{
    std::wstring wide(static_cast<std::size_t>(::SendMessageW(list, LB_GETTEXTLEN, row, 0)) + 1, L'\0');
    const auto length = ::SendMessageW(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(wide.data()));
    wide.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return wide;
}

bool pending(const std::wstring& row) { return row.rfind(L"...", 0) == 0; }

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: ui_win32_wide_roots LEFT RIGHT\n");
        return 2;
    }
    const Clock::time_point start = Clock::now();
    Win32Window window(RootPair{argv[1], argv[2]}, FileUtils::process_config_location());
    const HWND left = window.side(SideId::left).list;
    const std::size_t rows_wanted = static_cast<std::size_t>(std::stoul(std::getenv("ZEMBRILL_ROWS") ? std::getenv("ZEMBRILL_ROWS") : "0"));
    while (static_cast<std::size_t>(::SendMessageW(left, LB_GETCOUNT, 0, 0)) < std::max<std::size_t>(rows_wanted, 1)) {
        pump();
        ::Sleep(1);
    }
    const LRESULT count = ::SendMessageW(left, LB_GETCOUNT, 0, 0);
    std::printf("rows %ld, window up and listed: %.2f s\n", static_cast<long>(count), seconds_since(start));
    std::fflush(stdout);

    // A list with nothing selected takes its first key to select its
    // focused row, whatever the key: a row is selected first, as a person
    // would have, so that each key moves the selection where it leads.
    ::SendMessageW(left, LB_SETCURSEL, 0, 0);
    std::vector<double> waits;
    Clock::time_point last_key = Clock::now();
    int key = 0;
    Clock::time_point last_report = Clock::now();
    for (;;) {
        pump();
        const bool done = !pending(row_text(left, count - 1)) && !pending(row_text(left, 0)) &&
                          window.logic().panel_state().status == "A l'arrêt";
        if (done) {
            break;
        }
        if (Clock::now() - last_report > std::chrono::seconds(5)) {
            // Counted in the logic's rows: asking the list for 20,000 texts
            // would cost the window's thread more than the figure is worth.
            std::size_t left_pending = 0;
            for (const std::string& row : window.logic().side(SideId::left).rows()) {
                left_pending += row.rfind("...", 0) == 0 ? 1 : 0;
            }
            double slowest = 0;
            double sum = 0;
            for (const double wait : waits) {
                slowest = std::max(slowest, wait);
                sum += wait;
            }
            std::printf("  %.1f s: %zu rows pending, %zu keys (mean %.3f s, longest %.3f s)\n", seconds_since(start),
                        left_pending, waits.size(), waits.empty() ? 0.0 : sum / static_cast<double>(waits.size()),
                        slowest);
            std::fflush(stdout);
            last_report = Clock::now();
        }
        if (Clock::now() - last_key > std::chrono::milliseconds(500)) {
            // A key goes behind whatever the window has queued; it has
            // acted once the selection is on the row it leads to (End: the
            // last, Home: the first). Looked at after each message.
            const bool end = key++ % 2 == 0;
            const LRESULT wanted = end ? count - 1 : 0;
            const Clock::time_point sent = Clock::now();
            ::PostMessageW(left, WM_KEYDOWN, end ? VK_END : VK_HOME, 0);
            while (::SendMessageW(left, LB_GETCURSEL, 0, 0) != wanted && seconds_since(sent) < 20) {
                if (!pump_one()) {
                    ::Sleep(1);
                }
            }
            waits.push_back(seconds_since(sent));
            last_key = Clock::now();
        }
        ::Sleep(1);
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

    // The parts alone: the marking pass with no window, then row changes.
    MarkingInput input;
    input.left_root = argv[1];
    input.right_root = argv[2];
    const std::vector<std::string> left_names = real_disk().list_root(input.left_root);
    const std::vector<std::string> right_names = real_disk().list_root(input.right_root);
    const MergedListing listing = merge_listing(left_names, right_names);
    input.items = listing.items;
    input.left_names = {left_names.begin(), left_names.end()};
    input.right_names = {right_names.begin(), right_names.end()};
    UpdateQueue queue;
    Clock::time_point pass = Clock::now();
    compare_directories(input, queue, std::stop_token{});
    std::printf("marking pass alone: %.2f s\n", seconds_since(pass));
    const std::size_t changes = std::min<std::size_t>(static_cast<std::size_t>(count), 2000);
    Clock::time_point rows = Clock::now();
    for (std::size_t i = 0; i < changes; ++i) {
        window.show_row(SideId::left, i, listing.left_rows[i]);
    }
    const double row_cost = seconds_since(rows);
    pump();
    std::printf("%zu row changes: %.3f s (%.1f us each), then drawn: %.3f s\n", changes, row_cost,
                row_cost * 1e6 / static_cast<double>(changes), seconds_since(rows));
    return 0;
}
