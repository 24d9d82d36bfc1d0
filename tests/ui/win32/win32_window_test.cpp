#include "core/path_text.hpp"
#include "core/utf8_path.hpp"
#include "settings/config_location.hpp"
#include "settings/saved_pair.hpp"
#include "support/temp_tree.hpp"
#include "ui/side.hpp"
#include "ui/win32/elided_label.hpp"
#include "ui/win32/wide_text.hpp"
#include "ui/win32/win32_window.hpp"
#include "ui/win32/window_font.hpp"

#include <chrono>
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
    return from_wide(wide);
}

std::vector<std::string> rows(HWND list)
{
    std::vector<std::string> texts;
    const auto count = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (WPARAM row = 0; row < static_cast<WPARAM>(count); ++row) {
        std::wstring wide(static_cast<std::size_t>(::SendMessageW(list, LB_GETTEXTLEN, row, 0)) + 1, L'\0');
        const auto length = ::SendMessageW(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(wide.data()));
        wide.resize(static_cast<std::size_t>(length));
        texts.push_back(from_wide(wide));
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

void wheel(HWND list, int delta)
{
    RECT area{};
    ::GetWindowRect(list, &area);
    ::SendMessageW(list, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta))),
                   MAKELPARAM((area.left + area.right) / 2, (area.top + area.bottom) / 2));
}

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
        FileUtils::CONFIG_DIR = path("config");
        FileUtils::CONFIG_FILE = FileUtils::join_path(FileUtils::CONFIG_DIR, "directories.json");
    }

    void TearDown() override
    {
        window_.reset();
        TempTree::TearDown();
    }

    std::string left(const std::string& relative = "") const { return path(relative.empty() ? "left" : "left/" + relative); }
    std::string right(const std::string& relative = "") const
    {
        return path(relative.empty() ? "right" : "right/" + relative);
    }

    // Opens the window and waits until its first marking pass is shown.
    Win32Window& open()
    {
        window_ = std::make_unique<Win32Window>(RootPair{left(), right()});
        Win32Window& window = *window_;
        const bool marked = pump_until([&] {
            const std::vector<std::string> shown = rows(window.side(SideId::left).list);
            return window.logic().list_generation() > 0 && text(window.status_label) == "A l'arrêt" &&
                   (shown.empty() || shown.front().rfind("...", 0) != 0) &&
                   window.logic().panel_state().status == "A l'arrêt";
        });
        EXPECT_TRUE(marked);
        return window;
    }

    std::unique_ptr<Win32Window> window_;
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

TEST_F(Win32WindowTest, OneWheelNotchMovesBothListsOneRow)
{
    for (int i = 0; i < 80; ++i) {
        write_file("left/file" + std::to_string(100 + i), 1);
        write_file("right/file" + std::to_string(100 + i), 1);
    }
    Win32Window& window = open();
    const HWND left_list = window.side(SideId::left).list;
    const HWND right_list = window.side(SideId::right).list;
    wheel(right_list, -3 * WHEEL_DELTA);
    EXPECT_EQ(top_row(left_list), 1);
    EXPECT_EQ(top_row(right_list), 1);
    wheel(left_list, WHEEL_DELTA);
    EXPECT_EQ(top_row(left_list), 0);
    EXPECT_EQ(top_row(right_list), 0);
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
    EXPECT_TRUE(pump_until([&] { return text(window.status_label) == "A l'arrêt"; }));
    ::SendMessageW(window.stats_sync_button, BM_CLICK, 0, 0);
    EXPECT_EQ(window.logic().mirrors_started(), 1);
    EXPECT_TRUE(pump_until([&] { return rows(window.side(SideId::left).list) == std::vector<std::string>{"■ Photos/"}; }));
    EXPECT_TRUE(std::filesystem::exists(FileUtils::to_path(right("other/Photos/a.jpg"))));
    EXPECT_FALSE(std::filesystem::exists(FileUtils::to_path(right("other/Photos/old.jpg"))));
    EXPECT_TRUE(pump_until([&] { return text(window.status_label) == "A l'arrêt"; }));
        EXPECT_EQ(::SendMessageW(window.files_progress_bar, PBM_GETPOS, 0, 0), 0);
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
        SCOPED_TRACE(from_wide(test.line));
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
        EXPECT_EQ(from_wide(shown).find("\xEF\xBF\xBD"), std::string::npos); // no half of a pair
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
    FileUtils::fix_config_location();
    FileUtils::save_directories(left(), right());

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
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    // The build names the program by its Unix path: Wine shows it as drive Z:.
    std::wstring program = L"Z:" + to_wide(ZEMBRILL_WINDOW_PROGRAM);
    std::wstring command = L"\"" + program + L"\"";
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                 &startup, &process));
    ::CloseHandle(write_end);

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
    ::PostMessageW(search.found, WM_CLOSE, 0, 0);
    EXPECT_EQ(::WaitForSingleObject(process.hProcess, 20000), WAIT_OBJECT_0);
    DWORD status = 1;
    ::GetExitCodeProcess(process.hProcess, &status);
    EXPECT_EQ(status, 0u);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(read_end);
}

} // namespace
