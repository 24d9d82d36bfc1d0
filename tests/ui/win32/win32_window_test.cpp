// SPDX-License-Identifier: Apache-2.0
#include "core/path_text.hpp"
#include "core/utf8_path.hpp"
#include "settings/config_location.hpp"
#include "settings/saved_pair.hpp"
#include "support/temp_tree.hpp"
#include "ui/side.hpp"
#include "ui/win32/elided_label.hpp"
#include "core/wide_text.hpp"
#include "ui/win32/pattern_editor.hpp"
#include "ui/win32/question_box.hpp"
#include "ui/win32/win32_window.hpp"
#include "ui/win32/window_font.hpp"

#include <array>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <cwchar>
#include <optional>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <commctrl.h>

namespace {

using namespace std::chrono_literals;
using zembrill_test::TempTree;

// Carries out the window's messages (its timers among them) until `done`
// holds or `limit` has passed.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        MSG message{};
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        ::Sleep(5);
    }
}

std::string text(HWND control)
{
    const int length = ::GetWindowTextLengthW(control);
    std::wstring wide(static_cast<std::size_t>(length) + 1, L'\0');
    ::GetWindowTextW(control, wide.data(), length + 1);
    wide.resize(static_cast<std::size_t>(length));
    return FileUtils::from_wide(wide);
}

std::vector<std::string> rows(HWND list)
{
    std::vector<std::string> texts;
    const auto count = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (WPARAM row = 0; row < static_cast<WPARAM>(count); ++row) {
        std::wstring wide(static_cast<std::size_t>(::SendMessageW(list, LB_GETTEXTLEN, row, 0)) + 1, L'\0');
        const auto length = ::SendMessageW(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(wide.data()));
        wide.resize(static_cast<std::size_t>(length));
        texts.push_back(FileUtils::from_wide(wide));
    }
    return texts;
}

// A press and a release on a row, as the mouse gives them.
void click_row(HWND list, int row)
{
    RECT area{};
    ASSERT_NE(::SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&area)), LB_ERR);
    const LPARAM point = MAKELPARAM((area.left + area.right) / 2, (area.top + area.bottom) / 2);
    ::SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, point);
    ::SendMessageW(list, WM_LBUTTONUP, 0, point);
}

// A wheel turn delivered to `target` with the pointer over `under`, as the
// system gives it: to the focused control, or to the one under the pointer.
void wheel(HWND target, HWND under, int delta)
{
    RECT area{};
    ::GetWindowRect(under, &area);
    ::SendMessageW(target, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta))),
                   MAKELPARAM((area.left + area.right) / 2, (area.top + area.bottom) / 2));
}

LRESULT selected_row(HWND list) { return ::SendMessageW(list, LB_GETCURSEL, 0, 0); }

LRESULT top_row(HWND list) { return ::SendMessageW(list, LB_GETTOPINDEX, 0, 0); }

constexpr COLORREF dark_green = RGB(0, 128, 0);

// Two roots in a temporary folder and the window drawn on them.
class Win32WindowTest : public TempTree {
protected:
    void SetUp() override
    {
        TempTree::SetUp();
        std::filesystem::create_directories(FileUtils::to_path(left()));
        std::filesystem::create_directories(FileUtils::to_path(right()));
    }

    // `count` one-byte files of the same names on both sides (file100...):
    // more rows than the lists show.
    void make_rows(int count)
    {
        for (int i = 0; i < count; ++i) {
            write_file("left/file" + std::to_string(100 + i), 1);
            write_file("right/file" + std::to_string(100 + i), 1);
        }
    }

    void TearDown() override
    {
        window_.reset();
        TempTree::TearDown();
    }

    std::string left(const std::string& relative = "") const { return path(relative.empty() ? "left" : "left/" + relative); }
    // Where the window saves its roots: config/ of the temporary folder.
    FileUtils::ConfigLocation settings() const
    {
        return {path("config"), FileUtils::join_path(path("config"), "directories.json")};
    }
    std::string right(const std::string& relative = "") const
    {
        return path(relative.empty() ? "right" : "right/" + relative);
    }

    // Opens the window and waits until its first marking pass is shown.
    Win32Window& open()
    {
        window_ = std::make_unique<Win32Window>(RootPair{left(), right()}, settings());
        Win32Window& window = *window_;
        window_->logic().mirror_options.on_action = [this](const FileSync::PlannedAction&) {
            std::unique_lock lock(hold_mutex_);
            if (holding_) {
                held_ = true;
                hold_changed_.wait(lock, [this] { return !holding_; });
            }
        };
        const bool marked = pump_until([&] {
            const std::vector<std::string> shown = rows(window.side(SideId::left).list);
            return window.logic().list_generation() > 0 && text(window.status_label) == "A l'arrêt" &&
                   (shown.empty() || shown.front().rfind("...", 0) != 0) &&
                   window.logic().panel_state().status == "A l'arrêt";
        });
        EXPECT_TRUE(marked);
        return window;
    }

    // The window's next mirror waits at its first write until release().
    void hold()
    {
        const std::lock_guard lock(hold_mutex_);
        holding_ = true;
    }
    bool held()
    {
        const std::lock_guard lock(hold_mutex_);
        return held_;
    }
    void release()
    {
        {
            const std::lock_guard lock(hold_mutex_);
            holding_ = false;
        }
        hold_changed_.notify_all();
    }

    // Selects the left row 0 and starts its mirror, held at its first write.
    void start_held_mirror(Win32Window& window)
    {
        click_row(window.side(SideId::left).list, 0);
        ASSERT_TRUE(pump_until([&] { return text(window.stats_compare_label).find("fichiers") != std::string::npos; }));
        hold();
        ::SendMessageW(window.stats_sync_button, BM_CLICK, 0, 0);
        ASSERT_TRUE(pump_until([&] { return held() && ::IsWindowEnabled(window.stop_button); }));
    }

    std::unique_ptr<Win32Window> window_;

private:
    std::mutex hold_mutex_;
    std::condition_variable hold_changed_;
    bool holding_ = false;
    bool held_ = false;
};

TEST_F(Win32WindowTest, DrawsTheWindowAtRest)
{
    write_file("left/a.txt", 1);
    write_file("right/b.txt", 1);
    write_file("left/Été 😀.txt", 2);
    write_file("right/Été 😀.txt", 2);
    Win32Window& window = open();
    EXPECT_EQ(text(window.handle()), "Zembrill - Velmoranth");
    EXPECT_TRUE(::IsZoomed(window.handle()));
    EXPECT_EQ(text(window.side(SideId::left).button), "Changer de directory");
    EXPECT_EQ(text(window.side(SideId::right).label), path_label_text(right()));
    // Names cross into UTF-16 whole: accents and a character beyond the basic plane.
    EXPECT_EQ(rows(window.side(SideId::left).list), (std::vector<std::string>{"○ a.txt", "", "■ Été 😀.txt"}));
    EXPECT_EQ(rows(window.side(SideId::right).list), (std::vector<std::string>{"", "○ b.txt", "■ Été 😀.txt"}));
    EXPECT_EQ(text(window.status_label), "A l'arrêt");
    EXPECT_EQ(text(window.stats_compare_label), "\n\n");
    EXPECT_EQ(text(window.stats_sync_label), "\n\n\n\n");
    EXPECT_EQ(::SendMessageW(window.files_progress_bar, PBM_GETRANGE, FALSE, 0), 100);
    EXPECT_EQ(::SendMessageW(window.size_progress_bar, PBM_GETPOS, 0, 0), 0);
    EXPECT_EQ(text(window.stats_sync_button), "Synchroniser");
    // The markers and the copy line's arrow are glyphs of the font, not boxes.
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(window.side(SideId::left).list, WM_GETFONT, 0, 0));
    EXPECT_TRUE(font_holds(font, window_signs));
}

// One selection for both lists; a press on the selected row counts again.
TEST_F(Win32WindowTest, AClickSelectsOneRowOfBothLists)
{
    write_file("left/Photos/a.jpg", 4);
    write_file("right/Photos/b.jpg", 4);
    Win32Window& window = open();
    const HWND left_list = window.side(SideId::left).list;
    const HWND right_list = window.side(SideId::right).list;
    click_row(left_list, 0);
    EXPECT_EQ(text(window.stats_first_path_label), FileUtils::display_path(left(), "Photos/"));
    EXPECT_EQ(text(window.stats_second_path_label), FileUtils::display_path(right(), "Photos/"));
    EXPECT_TRUE(pump_until([&] { return window.text_colour(window.stats_second_path_label) == dark_green; }));
    const std::uint64_t first = window.logic().compare_id.load();
    click_row(left_list, 0);
    EXPECT_EQ(window.logic().compare_id.load(), first + 1);
    EXPECT_TRUE(pump_until([&] { return text(window.stats_compare_label).find("fichiers") != std::string::npos; }));
    click_row(right_list, 0);
    EXPECT_EQ(::SendMessageW(left_list, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(::SendMessageW(right_list, LB_GETCURSEL, 0, 0), 0);
    ASSERT_TRUE(window.logic().selection());
    EXPECT_EQ(window.logic().selection()->side, SideId::right);
}

// One notch moves both lists one row, wherever the system delivers it, as
// long as the pointer is over a list; the lists keep their position and
// selection while rows are marked.
TEST_F(Win32WindowTest, OneWheelNotchMovesBothListsOneRow)
{
    make_rows(200);
    Win32Window& window = open();
    const HWND left_list = window.side(SideId::left).list;
    const HWND right_list = window.side(SideId::right).list;
    wheel(right_list, right_list, -3 * WHEEL_DELTA);
    EXPECT_EQ(top_row(left_list), 1);
    EXPECT_EQ(top_row(right_list), 1);
    wheel(left_list, left_list, WHEEL_DELTA);
    EXPECT_EQ(top_row(left_list), 0);
    // Focus on a button, pointer over a list: the button's parent hears it.
    wheel(window.side(SideId::left).button, right_list, -WHEEL_DELTA);
    EXPECT_EQ(top_row(left_list), 1);
    EXPECT_EQ(top_row(right_list), 1);
    // Focus on a list, pointer over the status panel: nothing moves.
    wheel(left_list, window.stats_sync_label, -WHEEL_DELTA);
    EXPECT_EQ(top_row(left_list), 1);
    EXPECT_EQ(top_row(right_list), 1);

    click_row(left_list, 5);
    window.show_row(SideId::left, 5, "○ file105");
    window.show_row(SideId::left, 1, "○ file101");
    EXPECT_EQ(selected_row(left_list), 5);
    EXPECT_EQ(top_row(left_list), 1);
    EXPECT_EQ(rows(left_list)[5], "○ file105");
}

// A key acts from the selected row after markers changed rows above, at
// and below it: a list box whose focused row had drifted from its selected
// one (the last row focused, any row replaced) took the next key to select
// the focused row instead.
TEST_F(Win32WindowTest, KeysActFromTheSelectionAfterMarkers)
{
    make_rows(10);
    Win32Window& window = open();
    const HWND left_list = window.side(SideId::left).list;
    struct Case {
        int selected;
        std::vector<int> marked;
        WPARAM key;
        LRESULT expected;
    };
    for (const Case& c : {Case{9, {3}, VK_HOME, 0}, Case{9, {9, 2}, VK_UP, 8}, Case{5, {1, 5, 8}, VK_DOWN, 6},
                          Case{0, {0, 1}, VK_END, 9}}) {
        click_row(left_list, c.selected);
        for (const int row : c.marked) {
            window.show_row(SideId::left, static_cast<std::size_t>(row), "■ file" + std::to_string(100 + row));
        }
        ASSERT_EQ(selected_row(left_list), c.selected);
        ::SendMessageW(left_list, WM_KEYDOWN, c.key, 0);
        EXPECT_EQ(selected_row(left_list), c.expected) << c.selected << " " << c.key;
        ASSERT_TRUE(window.logic().selection());
        EXPECT_EQ(window.logic().selection()->item, "file" + std::to_string(100 + c.expected));
    }
}

// What a drain costs a list: the times its drawing is turned back on (each
// one a redraw of the list, and under Wine calls to its server), and the
// rows inserted or deleted (each one moves every row below it).
struct ListCost {
    int redraws = 0;
    int row_edits = 0;
};

LRESULT CALLBACK count_redraws(HWND list, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR cost)
{
    if (message == WM_SETREDRAW && wparam != FALSE) {
        ++reinterpret_cast<ListCost*>(cost)->redraws;
    }
    if (message == LB_INSERTSTRING || message == LB_DELETESTRING || message == LB_ADDSTRING) {
        ++reinterpret_cast<ListCost*>(cost)->row_edits;
    }
    return ::DefSubclassProc(list, message, wparam, lparam);
}

// A drain's row changes are drawn once, not once a row: wide roots marked
// row by row kept the window busy for minutes. A marker inserts and deletes
// no row (the lists draw the window's rows), so it costs the same at any
// width. The selection and the scroll position stay as they were.
TEST_F(Win32WindowTest, ADrainOfManyMarkersRedrawsEachListOnce)
{
    make_rows(200);
    Win32Window& window = open();
    const HWND left_list = window.side(SideId::left).list;
    const HWND right_list = window.side(SideId::right).list;
    click_row(left_list, 5);
    wheel(left_list, left_list, -WHEEL_DELTA);
    std::array<ListCost, 2> costs{};
    ::SetWindowSubclass(left_list, &count_redraws, 1, reinterpret_cast<DWORD_PTR>(&costs[0]));
    ::SetWindowSubclass(right_list, &count_redraws, 1, reinterpret_cast<DWORD_PTR>(&costs[1]));

    window.logic().drain_budget = 1min; // the whole batch in one drain
    const std::uint64_t current = window.logic().list_generation();
    for (int i = 0; i < 200; ++i) {
        window.logic().update_queue().push({current, UpdateMessage::Kind::both, "file" + std::to_string(100 + i), false});
    }
    EXPECT_TRUE(pump_until([&] { return rows(right_list).back() == "○ file299"; }));
    ::RemoveWindowSubclass(left_list, &count_redraws, 1);
    ::RemoveWindowSubclass(right_list, &count_redraws, 1);

    EXPECT_EQ(costs[0].redraws, 1);
    EXPECT_EQ(costs[1].redraws, 1);
    EXPECT_EQ(costs[0].row_edits, 0);
    EXPECT_EQ(costs[1].row_edits, 0);
    EXPECT_EQ(rows(left_list)[0], "○ file100");
    EXPECT_EQ(rows(left_list)[199], "○ file299");
    EXPECT_EQ(selected_row(left_list), 5);
    EXPECT_EQ(top_row(left_list), 1);
    EXPECT_EQ(top_row(right_list), 1);
}

// Whatever scrolls one list scrolls the other: keys, a selection moving
// past the last row shown, a drag past the edge. The rows stay side by side.
TEST_F(Win32WindowTest, KeysAndDragsScrollBothLists)
{
    make_rows(200);
    Win32Window& window = open();
    const HWND lists[] = {window.side(SideId::left).list, window.side(SideId::right).list};
    struct Keys {
        int side;
        std::vector<WPARAM> keys;
    };
    for (const Keys& c : {Keys{0, {VK_END}}, Keys{1, {VK_HOME}}, Keys{1, {VK_NEXT, VK_NEXT}}, Keys{0, {VK_PRIOR}},
                          Keys{0, std::vector<WPARAM>(60, VK_DOWN)}}) {
        const HWND pressed = lists[c.side];
        // A list with nothing selected takes its first key to select its
        // focused row: a row is selected first, as a person would have.
        click_row(pressed, static_cast<int>(top_row(pressed)));
        const LRESULT before = top_row(pressed);
        for (const WPARAM key : c.keys) {
            ::SendMessageW(pressed, WM_KEYDOWN, key, 0);
            EXPECT_EQ(top_row(lists[1 - c.side]), top_row(pressed)) << c.side << " " << key;
        }
        EXPECT_NE(top_row(pressed), before) << c.side << " " << c.keys.front();
    }
    // A drag below the last row shown scrolls the list under the pointer.
    RECT area{};
    ::GetClientRect(lists[1], &area);
    click_row(lists[1], static_cast<int>(top_row(lists[1])));
    const LRESULT before = top_row(lists[1]);
    ::SendMessageW(lists[1], WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(area.right / 2, 2));
    for (int move = 0; move < 5; ++move) {
        ::SendMessageW(lists[1], WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(area.right / 2, area.bottom + 20));
        ::SendMessageW(lists[1], WM_TIMER, 1, 0); // the list's own scrolling timer while dragging
    }
    ::SendMessageW(lists[1], WM_LBUTTONUP, 0, MAKELPARAM(area.right / 2, area.bottom + 20));
    EXPECT_EQ(top_row(lists[0]), top_row(lists[1]));
    EXPECT_GE(top_row(lists[1]), before);
}

// Keys and drags move the selection as presses do: each move counts, the
// other list lets go of its row; a key that moves nothing counts nothing.
TEST_F(Win32WindowTest, KeysAndDragsSelectAsPressesDo)
{
    for (const char* name : {"a", "b", "c", "d"}) {
        write_file(std::string("left/") + name, 1);
        write_file(std::string("right/") + name, 1);
    }
    Win32Window& window = open();
    const HWND left_list = window.side(SideId::left).list;
    const HWND right_list = window.side(SideId::right).list;
    click_row(right_list, 0);
    std::uint64_t counts = window.logic().compare_id.load();
    ::SendMessageW(right_list, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(window.logic().compare_id.load(), counts);
    ::SendMessageW(right_list, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(window.logic().compare_id.load(), counts + 1);
    ASSERT_TRUE(window.logic().selection());
    EXPECT_EQ(window.logic().selection()->item, "b");

    RECT first{};
    RECT third{};
    ::SendMessageW(left_list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    ::SendMessageW(left_list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&third));
    counts = window.logic().compare_id.load();
    ::SendMessageW(left_list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(first.left + 4, first.top + 2));
    EXPECT_EQ(selected_row(right_list), LB_ERR);
    ::SendMessageW(left_list, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(third.left + 4, third.top + 2));
    EXPECT_EQ(window.logic().selection()->item, "c");
    EXPECT_EQ(window.logic().compare_id.load(), counts + 2);
    ::SendMessageW(left_list, WM_LBUTTONUP, 0, MAKELPARAM(third.left + 4, third.top + 2));
    EXPECT_EQ(window.logic().compare_id.load(), counts + 2);
}

// Moved to a monitor of twice the resolution: the font and the controls
// grow with it.
TEST_F(Win32WindowTest, FollowsAChangeOfResolution)
{
    Win32Window& window = open();
    const HWND button = window.side(SideId::left).button;
    RECT before{};
    ::GetWindowRect(button, &before);
    RECT suggested{};
    ::GetWindowRect(window.handle(), &suggested);
    ::SendMessageW(window.handle(), WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
    LOGFONTW font{};
    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(button, WM_GETFONT, 0, 0)), sizeof(font), &font);
    EXPECT_EQ(font.lfHeight, -::MulDiv(9, 192, 72));
    RECT after{};
    ::GetWindowRect(button, &after);
    EXPECT_GE(after.bottom - after.top, 2 * (before.bottom - before.top) - 2);
}

// The buttons: a folder choice draws the new root and rows, Synchroniser
// mirrors the selected row and the bars and texts follow the panel.
TEST_F(Win32WindowTest, TheButtonsChooseAFolderAndMirror)
{
    write_file("left/Photos/a.jpg", 4);
    write_file("right/other/Photos/old.jpg", 1);
    Win32Window& window = open();
    const std::string chosen = right("other");
    window.choose_folder_dialog = [&](const std::string&) { return chosen; };
    const std::uint64_t generation = window.logic().list_generation();
    ::SendMessageW(window.side(SideId::right).button, BM_CLICK, 0, 0);
    EXPECT_EQ(text(window.side(SideId::right).label), path_label_text(chosen));
    EXPECT_TRUE(pump_until([&] { return window.logic().list_generation() > generation; }));
    EXPECT_TRUE(pump_until([&] { return rows(window.side(SideId::right).list) == std::vector<std::string>{"○ Photos/"}; }));
    click_row(window.side(SideId::left).list, 0);
    EXPECT_TRUE(pump_until([&] { return text(window.stats_compare_label).find("fichiers") != std::string::npos; }));
    ::SendMessageW(window.stats_sync_button, BM_CLICK, 0, 0);
    EXPECT_EQ(window.logic().mirrors_started(), 1);
    EXPECT_TRUE(pump_until([&] { return rows(window.side(SideId::left).list) == std::vector<std::string>{"■ Photos/"}; }));
    EXPECT_TRUE(std::filesystem::exists(FileUtils::to_path(right("other/Photos/a.jpg"))));
    EXPECT_FALSE(std::filesystem::exists(FileUtils::to_path(right("other/Photos/old.jpg"))));
    EXPECT_TRUE(pump_until([&] { return text(window.status_label) == "A l'arrêt"; }));
        EXPECT_EQ(::SendMessageW(window.files_progress_bar, PBM_GETPOS, 0, 0), 0);
}

// The versions box on the line below "Synchroniser", the dates box beside
// it: the logic's state, saved when clicked; the mirror then moves what it deletes into the right root's
// .zembrill-versions, which the right list never shows.
TEST_F(Win32WindowTest, TheVersionsBoxKeepsWhatTheMirrorDeletes)
{
    write_file("left/Photos/a.jpg", 4);
    write_file("right/Photos/old.jpg", 1);
    Win32Window& window = open();
    HWND box = window.keep_versions_box;
    EXPECT_EQ(text(box), "Garder les versions (30 jours)");
    EXPECT_EQ(::SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    RECT box_area{};
    RECT button_area{};
    ::GetWindowRect(box, &box_area);
    ::GetWindowRect(window.stats_sync_button, &button_area);
    RECT dates_area{};
    ::GetWindowRect(window.compare_times_box, &dates_area);
    EXPECT_GE(box_area.top, button_area.bottom);
    EXPECT_EQ(dates_area.top, box_area.top);
    EXPECT_GE(dates_area.left, box_area.right);
    ::SendMessageW(box, BM_CLICK, 0, 0);
    EXPECT_EQ(::SendMessageW(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_TRUE(window.logic().keep_versions());
    EXPECT_TRUE(FileUtils::load_directories(settings()).keep_versions);

    click_row(window.side(SideId::left).list, 0);
    EXPECT_TRUE(pump_until([&] { return text(window.stats_compare_label).find("fichiers") != std::string::npos; }));
    ::SendMessageW(window.stats_sync_button, BM_CLICK, 0, 0);
    // The run folder holds Photos/ and old.jpg in it: two entries, as the
    // command line's `versions` counts them.
    const std::string kept = "1 copied, 0 deleted, 0 skipped\n2 entries kept in versions in " +
                             FileUtils::join_path(right(".zembrill-versions"), "");
    EXPECT_TRUE(pump_until([&] { return window.logic().panel_state().action.rfind(kept, 0) == 0; }))
        << window.logic().panel_state().action;
    EXPECT_FALSE(std::filesystem::exists(FileUtils::to_path(right("Photos/old.jpg"))));
    const std::filesystem::path store = FileUtils::to_path(right(".zembrill-versions"));
    ASSERT_TRUE(std::filesystem::is_directory(store));
    const std::filesystem::path run = std::filesystem::directory_iterator(store)->path();
    EXPECT_TRUE(std::filesystem::exists(run / "Photos" / "old.jpg"));
    EXPECT_TRUE(pump_until([&] { return rows(window.side(SideId::right).list) == std::vector<std::string>{"■ Photos/"}; }));
}

// The dates box: a file of one size whose right copy is newer is marked the
// same by sizes, and different once the box is ticked; saved.
TEST_F(Win32WindowTest, TheDatesBoxMarksAgainARowThatDiffersByTime)
{
    write_file("left/a.bin", 100);
    write_file("right/a.bin", 100);
    const auto base = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(FileUtils::to_path(left("a.bin")), base);
    std::filesystem::last_write_time(FileUtils::to_path(right("a.bin")), base + std::chrono::minutes(10));
    Win32Window& window = open();
    HWND box = window.compare_times_box;
    EXPECT_EQ(text(box), "Comparer aussi les dates");
    EXPECT_EQ(::SendMessageW(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(rows(window.side(SideId::left).list), std::vector<std::string>{"■ a.bin"});
    ::SendMessageW(box, BM_CLICK, 0, 0);
    EXPECT_TRUE(window.logic().compare_times());
    EXPECT_EQ(FileUtils::load_directories(settings()).compare, FileUtils::Compare::time);
    for (const SideId which : {SideId::left, SideId::right}) {
        EXPECT_TRUE(pump_until([&] { return rows(window.side(which).list) == std::vector<std::string>{"○ a.bin"}; }));
    }
    ::SendMessageW(box, BM_CLICK, 0, 0);
    EXPECT_TRUE(pump_until([&] { return rows(window.side(SideId::left).list) == std::vector<std::string>{"■ a.bin"}; }));
    EXPECT_EQ(FileUtils::load_directories(settings()).compare, FileUtils::Compare::size);
}

// The "Exclusions…" button opens the editor with the patterns in force; OK
// saves the text and marks the rows by it, Annuler changes nothing.
TEST_F(Win32WindowTest, TheExclusionsEditorSavesAndAppliesItsText)
{
    write_file("left/Docs/keep.txt", 5);
    write_file("right/Docs/keep.txt", 5);
    write_file("left/Docs/cache.tmp", 3);
    write_file("right/Docs/cache.tmp", 9);
    Win32Window& window = open();
    EXPECT_EQ(text(window.exclusions_button), "Exclusions…");
    EXPECT_EQ(text(window.exclusions_label), "");
    EXPECT_EQ(rows(window.side(SideId::left).list), std::vector<std::string>{"○ Docs/"});
    for (const bool ok : {false, true}) {
        static bool pressing_ok = false;
        static std::wstring shown;
        static std::wstring title;
        pressing_ok = ok;
        shown.clear();
        title.clear();
        window.logic().set_exclusions({"*.bak"});
        // Answered from a timer of the box's own loop, as a person would.
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
            HWND box = ::FindWindowW(pattern_editor_class, nullptr);
            if (box == nullptr || !title.empty()) {
                return;
            }
            title.resize(64);
            title.resize(static_cast<std::size_t>(::GetWindowTextW(box, title.data(), 64)));
            HWND lines = ::FindWindowExW(box, nullptr, L"Edit", nullptr);
            shown.resize(256);
            shown.resize(static_cast<std::size_t>(::GetWindowTextW(lines, shown.data(), 256)));
            ::SetWindowTextW(lines, L"*.bak\r\n*.tmp\r\n");
            HWND button = ::FindWindowExW(box, nullptr, L"Button", pressing_ok ? L"OK" : L"Annuler");
            ::PostMessageW(button, BM_CLICK, 0, 0);
        });
        ::SendMessageW(window.exclusions_button, BM_CLICK, 0, 0);
        ::KillTimer(nullptr, timer);
        EXPECT_EQ(title, L"Exclusions");
        EXPECT_EQ(shown, L"*.bak\r\n");
        EXPECT_TRUE(::IsWindowEnabled(window.handle()));
        const std::vector<std::string> expected =
            ok ? std::vector<std::string>{"*.bak", "*.tmp"} : std::vector<std::string>{"*.bak"};
        EXPECT_EQ(window.logic().exclusions(), expected);
        EXPECT_EQ(FileUtils::load_directories(settings()).exclude, expected);
        const std::string line = ok ? "Exclusions : 2 motifs" : "Exclusions : 1 motif";
        EXPECT_TRUE(pump_until([&] { return text(window.exclusions_label) == line; })) << text(window.exclusions_label);
        const std::string row = ok ? "■ Docs/" : "○ Docs/";
        EXPECT_TRUE(pump_until([&] { return rows(window.side(SideId::left).list) == std::vector<std::string>{row}; }));
    }
}

// While a mirror runs: "Arrêter" works and the other buttons do not; a
// press stops the run after the file in hand and the summary stays.
TEST_F(Win32WindowTest, TheStopButtonWorksWhileAMirrorRuns)
{
    for (int i = 0; i < 100; ++i) {
        write_file("left/Big/f" + std::to_string(i), 16);
    }
    Win32Window& window = open();
    EXPECT_EQ(text(window.stop_button), "Arrêter");
    EXPECT_FALSE(::IsWindowEnabled(window.stop_button));
    RECT stop_area{};
    RECT sync_area{};
    ::GetWindowRect(window.stop_button, &stop_area);
    ::GetWindowRect(window.stats_sync_button, &sync_area);
    EXPECT_EQ(stop_area.top, sync_area.top);
    EXPECT_GE(stop_area.left, sync_area.right);
    start_held_mirror(window);
    EXPECT_FALSE(::IsWindowEnabled(window.stats_sync_button));
    EXPECT_FALSE(::IsWindowEnabled(window.side(SideId::left).button));
    EXPECT_FALSE(::IsWindowEnabled(window.side(SideId::right).button));
    ::SendMessageW(window.stop_button, BM_CLICK, 0, 0);
    release();
    EXPECT_TRUE(pump_until([&] { return window.logic().panel_state().action.rfind("Stopped: ", 0) == 0; }))
        << window.logic().panel_state().action;
    EXPECT_TRUE(pump_until([&] { return ::IsWindowEnabled(window.stats_sync_button) != FALSE; }));
    EXPECT_FALSE(::IsWindowEnabled(window.stop_button));
    EXPECT_TRUE(::IsWindowEnabled(window.side(SideId::right).button));
}

// Closing during a mirror asks; "Continuer" keeps the window.
TEST_F(Win32WindowTest, ClosingDuringAMirrorAsksFirst)
{
    write_file("left/Big/f", 16);
    Win32Window& window = open();
    start_held_mirror(window);
    std::vector<std::string> asked;
    window.answer_question = [&](const Question& question) {
        asked.push_back(question.title);
        return false;
    };
    ::SendMessageW(window.handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(::IsWindow(window.handle()));
    EXPECT_EQ(asked, std::vector<std::string>{"Synchronisation en cours"});
    window.answer_question = [](const Question&) { return true; };
    bool destroyed = false;
    window.on_destroyed = [&] { destroyed = true; };
    release();
    ::SendMessageW(window.handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(destroyed);
}

// The question box: the logic's texts and buttons, the answer of the button
// pressed; Escape is "cancel".
TEST_F(Win32WindowTest, AQuestionIsAModalBoxWithTheLogicsButtons)
{
    Win32Window& window = open();
    struct Case {
        const wchar_t* pressed; // none: Escape
        bool answer;
    };
    for (const Case& c : {Case{L"Continuer", true}, Case{L"Annuler", false}, Case{nullptr, false}}) {
        static const Case* current = nullptr;
        static std::wstring title;
        current = &c;
        title.clear();
        // Answered from a timer of the box's own loop, as a person would.
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
            HWND box = ::FindWindowW(question_box_class, nullptr);
            if (box == nullptr || !title.empty()) {
                return;
            }
            title.resize(64);
            title.resize(static_cast<std::size_t>(::GetWindowTextW(box, title.data(), 64)));
            if (current->pressed == nullptr) {
                ::PostMessageW(box, WM_COMMAND, IDCANCEL, 0); // what IsDialogMessage makes of Escape
                return;
            }
            HWND button = ::FindWindowExW(box, nullptr, L"Button", current->pressed);
            ::PostMessageW(button, BM_CLICK, 0, 0);
        });
        EXPECT_EQ(window.ask({"Beaucoup de changements", "60 sur 100", "Continuer", "Annuler"}), c.answer);
        ::KillTimer(nullptr, timer);
        EXPECT_EQ(title, L"Beaucoup de changements");
        EXPECT_TRUE(::IsWindowEnabled(window.handle()));
    }
}

// The list of problems: every row in a window of its own, and the button
// that opens it works only when a run left something out.
TEST_F(Win32WindowTest, TheProblemListShowsEveryRow)
{
    Win32Window& window = open();
    EXPECT_FALSE(::IsWindowEnabled(window.problems_button));
    PanelState state = window.logic().panel_state();
    state.problems_offer = "Voir les 3 problèmes";
    window.show_panel(state);
    EXPECT_TRUE(::IsWindowEnabled(window.problems_button));
    EXPECT_EQ(text(window.problems_button), "Voir les 3 problèmes");
    window.show_problem_list("Problèmes de la dernière synchronisation", {"C:/a: one", "C:/b: two", "C:/é: three"});
    HWND list = window.problem_list().list();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(::IsWindowVisible(window.problem_list().window()));
    EXPECT_EQ(text(window.problem_list().window()), "Problèmes de la dernière synchronisation");
    EXPECT_EQ(rows(list), (std::vector<std::string>{"C:/a: one", "C:/b: two", "C:/é: three"}));
    // Closed by the person, it is made again for the next list.
    ::SendMessageW(window.problem_list().window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(window.problem_list().window(), nullptr);
    window.show_problem_list("t", {"C:/c: four"});
    EXPECT_EQ(rows(window.problem_list().list()), std::vector<std::string>{"C:/c: four"});
}

// F5, whichever control has the focus, lists both roots again; the window
// gets no smaller than its lists need, and never loses them.
TEST_F(Win32WindowTest, F5RefreshesAndTheListsKeepAMinimumSize)
{
    write_file("left/a.txt", 1);
    Win32Window& window = open();
    write_file("left/b.txt", 1);
    MSG key{window.stats_sync_button, WM_KEYDOWN, VK_F5, 0, 0, {}};
    EXPECT_TRUE(window.translate_key(key));
    EXPECT_TRUE(pump_until([&] {
        return rows(window.side(SideId::left).list) == std::vector<std::string>{"○ a.txt", "○ b.txt"};
    }));
    MSG other{window.stats_sync_button, WM_KEYDOWN, VK_F6, 0, 0, {}};
    EXPECT_FALSE(window.translate_key(other));

    ::ShowWindow(window.handle(), SW_RESTORE);
    ::SetWindowPos(window.handle(), nullptr, 0, 0, 500, 350, SWP_NOZORDER | SWP_NOMOVE);
    MINMAXINFO limits{};
    ::SendMessageW(window.handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_GT(limits.ptMinTrackSize.y, 350);
    EXPECT_GT(limits.ptMinTrackSize.x, 500);
    // Whatever size the system leaves it, the lists keep their rows.
    const LRESULT row_height = ::SendMessageW(window.side(SideId::left).list, LB_GETITEMHEIGHT, 0, 0);
    for (const SideId which : {SideId::left, SideId::right}) {
        RECT area{};
        ::GetClientRect(window.side(which).list, &area);
        EXPECT_GE(area.bottom - area.top, 4 * row_height) << (which == SideId::left ? "left" : "right");
        EXPECT_GT(area.right - area.left, 0);
    }
}

// A path or action line never widens the window: it is cut in its middle,
// and a character outside the basic plane is never cut in two.
TEST(ElideMiddle, CutsTheMiddleOfWhatDoesNotFit)
{
    HDC context = ::GetDC(nullptr);
    HFONT font = create_window_font(96);
    const HGDIOBJ previous = ::SelectObject(context, font);
    const auto width = [&](const std::wstring& line) {
        SIZE size{};
        ::GetTextExtentPoint32W(context, line.c_str(), static_cast<int>(line.size()), &size);
        return static_cast<int>(size.cx);
    };
    struct Case {
        std::wstring line;
        int width;
    };
    std::wstring emoji;
    for (int i = 0; i < 40; ++i) {
        emoji += L"\U0001F600";
    }
    const std::wstring path = L"Z:/Documents/" + std::wstring(200, L'p') + L"/Été 2026/plage.jpg";
    for (const Case& test : {Case{L"court", 400}, Case{path, 150}, Case{emoji, 60}, Case{path, 0}}) {
        SCOPED_TRACE(FileUtils::from_wide(test.line));
        const std::wstring shown = elide_middle(context, test.line, test.width);
        if (width(test.line) <= test.width) {
            EXPECT_EQ(shown, test.line);
            continue;
        }
        const std::size_t dots = shown.find(L'\u2026');
        ASSERT_NE(dots, std::wstring::npos);
        EXPECT_LE(width(shown), std::max(test.width, width(L"\u2026")));
        EXPECT_EQ(test.line.substr(0, dots), shown.substr(0, dots));
        const std::wstring tail = shown.substr(dots + 1);
        EXPECT_EQ(test.line.substr(test.line.size() - tail.size()), tail);
        EXPECT_EQ(FileUtils::from_wide(shown).find("\xEF\xBF\xBD"), std::string::npos); // no half of a pair
    }
    ::SelectObject(context, previous);
    ::DeleteObject(font);
    ::ReleaseDC(nullptr, context);
}

// The built program: its first line reaches a redirected standard output,
// its window opens on the saved pair and closes cleanly.
TEST_F(Win32WindowTest, TheProgramWritesItsFirstLineAndClosesCleanly)
{
    write_file("left/a.txt", 1);
    // The program's profile is a folder of the test's: the person's saved
    // pair stays as it is.
    const std::string profile = path("profile");
    const FileUtils::ConfigLocation location = FileUtils::config_location([&](const std::string& name) {
        return name == "USERPROFILE" ? std::optional<std::string>(profile) : std::nullopt;
    });
    FileUtils::save_directories(location, left(), right());
    std::wstring environment;
    for (const wchar_t* entry = ::GetEnvironmentStringsW(); *entry != L'\0'; entry += wcslen(entry) + 1) {
        if (_wcsnicmp(entry, L"USERPROFILE=", 12) != 0) {
            environment.append(entry).push_back(L'\0');
        }
    }
    environment.append(L"USERPROFILE=" + FileUtils::to_wide(profile)).push_back(L'\0');

    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    ASSERT_TRUE(::CreatePipe(&read_end, &write_end, &inherited, 0));
    ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    startup.hStdError = write_end;
    // The build names the program by its Unix path: Wine shows it as drive Z:.
    std::wstring program = L"Z:" + FileUtils::to_wide(ZEMBRILL_WINDOW_PROGRAM);
    std::wstring command = L"\"" + program + L"\"";
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                                 environment.data(), nullptr, &startup, &process));
    ::CloseHandle(write_end);
    // Whatever fails below, the program does not outlive the test.
    struct Ended {
        PROCESS_INFORMATION& process;
        HANDLE pipe;
        ~Ended()
        {
            if (::WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
                ::TerminateProcess(process.hProcess, 1);
            }
            ::CloseHandle(process.hThread);
            ::CloseHandle(process.hProcess);
            ::CloseHandle(pipe);
        }
    } ended{process, read_end};

    std::string output;
    char buffer[256];
    DWORD got = 0;
    while (output.find('\n') == std::string::npos && ::ReadFile(read_end, buffer, sizeof(buffer), &got, nullptr) &&
           got > 0) {
        output.append(buffer, got);
    }
    EXPECT_EQ(output.rfind("Max workers called: ", 0), 0u) << output;

    // Its window, found by title and process, asked to close as its close box would.
    struct Search {
        DWORD process;
        HWND found = nullptr;
    } search{process.dwProcessId};
    pump_until(
        [&] {
            ::EnumWindows(
                [](HWND window, LPARAM data) {
                    auto* wanted = reinterpret_cast<Search*>(data);
                    DWORD owner = 0;
                    ::GetWindowThreadProcessId(window, &owner);
                    if (owner == wanted->process && text(window) == "Zembrill - Velmoranth") {
                        wanted->found = window;
                        return FALSE;
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&search));
            return search.found != nullptr;
        },
        20s);
    ASSERT_NE(search.found, nullptr);
    // It opened on the saved pair: a label shows the left root.
    struct Label {
        std::string wanted;
        bool found = false;
    } label{path_label_text(left())};
    EXPECT_TRUE(pump_until([&] {
        ::EnumChildWindows(
            search.found,
            [](HWND control, LPARAM data) {
                auto* wanted = reinterpret_cast<Label*>(data);
                wanted->found = wanted->found || text(control) == wanted->wanted;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&label));
        return label.found;
    }));
    ::PostMessageW(search.found, WM_CLOSE, 0, 0);
    EXPECT_EQ(::WaitForSingleObject(process.hProcess, 20000), WAIT_OBJECT_0);
    DWORD status = 1;
    ::GetExitCodeProcess(process.hProcess, &status);
    EXPECT_EQ(status, 0u);
}

} // namespace
