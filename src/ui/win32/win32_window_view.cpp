// SPDX-License-Identifier: Apache-2.0
// What the window logic tells the Win32 view to draw.
#include "ui/bar_scale.hpp"
#include "core/wide_text.hpp"
#include "ui/win32/pattern_editor.hpp"
#include "ui/win32/question_box.hpp"
#include "ui/win32/win32_window.hpp"

#include <algorithm>

#include <commctrl.h>

namespace {

// Puts what the logic reports onto the controls: list rows, selection, paths, panel texts and
// progress bars. Most functions first compare with what is shown and send nothing when it is
// equal, which keeps repeated panel updates from flickering. Row texts live in rows_, and the
// lists know only how many there are. show_row, draw_held_rows and the drain timer's handler share
// rows_held_ and batching_rows_ to join many row changes into one repaint.
constexpr COLORREF dark_green = RGB(0, 128, 0);
constexpr COLORREF red = RGB(255, 0, 0);

void show_text(HWND label, const std::string& text)
{
    const std::wstring wanted = FileUtils::to_wide(text);
    const int length = ::GetWindowTextLengthW(label);
    // One extra character for the terminator that GetWindowTextW writes: "abc" has length 3 and
    // needs 4.
    std::wstring shown(static_cast<std::size_t>(length) + 1, L'\0');
    ::GetWindowTextW(label, shown.data(), length + 1);
    // Dropped again, or the terminator would make equal texts compare as different.
    shown.resize(static_cast<std::size_t>(length));
    if (shown != wanted) {
        ::SetWindowTextW(label, wanted.c_str());
    }
}

// The 64-bit counts are scaled first, as the control's range and position are 32-bit. The range
// goes before the position, which the control limits to its range: at a maximum of 100, a position
// of 300 would stop at 100.
void show_bar(HWND bar, std::int64_t value, std::int64_t maximum)
{
    const ScaledBar scaled = scale_bar(value, maximum);
    if (::SendMessageW(bar, PBM_GETRANGE, FALSE, 0) != scaled.maximum) {
        ::SendMessageW(bar, PBM_SETRANGE32, 0, scaled.maximum);
    }
    if (::SendMessageW(bar, PBM_GETPOS, 0, 0) != scaled.value) {
        ::SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(scaled.value), 0);
    }
}

void enable(HWND control, bool on)
{
    if ((::IsWindowEnabled(control) != FALSE) != on) {
        ::EnableWindow(control, on ? TRUE : FALSE);
    }
}

} // namespace

// The texts are replaced before the list is touched, so any row it draws or is asked for comes
// from the new ones. Resetting the list also drops its selection and returns it to the top.
void Win32Window::show_rows(SideId which, const std::vector<std::string>& rows)
{
    HWND list = side(which).list;
    std::vector<std::wstring>& texts = rows_[index(which)];
    texts.clear();
    texts.reserve(rows.size());
    for (const std::string& row : rows) {
        texts.push_back(FileUtils::to_wide(row));
    }
    ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
    ::SendMessageW(list, LB_SETCOUNT, texts.size(), 0);
    ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list, nullptr, TRUE);
}

void Win32Window::show_row(SideId which, std::size_t index, const std::string& text)
{
    std::vector<std::wstring>& texts = rows_[this->index(which)];
    // A change for a row that the current list does not have is ignored.
    if (index >= texts.size()) {
        return;
    }
    // The row's text changes where the list reads it: no row is inserted or
    // deleted, so the selection, focused row and scroll position stay. The
    // list stops drawing at its first change of a batch and draws once at
    // its end; one change alone is drawn at once.
    texts[index] = FileUtils::to_wide(text);
    bool& held = rows_held_[this->index(which)];
    if (!held) {
        ::SendMessageW(side(which).list, WM_SETREDRAW, FALSE, 0);
        held = true;
    }
    // Outside a drain nobody else would turn the drawing back on, so it happens here.
    if (!batching_rows_) {
        draw_held_rows();
    }
}

std::optional<std::wstring> Win32Window::row_text(HWND list, WPARAM row) const
{
    // Any handle but the left list's is taken as the right list.
    const std::vector<std::wstring>& texts = rows_[list == sides_[0].list ? 0 : 1];
    return row < texts.size() ? std::optional<std::wstring>(texts[row]) : std::nullopt;
}

bool Win32Window::draw_list_row(const DRAWITEMSTRUCT& item)
{
    if (item.CtlType != ODT_LISTBOX) {
        return false;
    }
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    ::FillRect(item.hDC, &item.rcItem, ::GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // An empty list with the focus asks for item -1, which as an unsigned number lies past every
    // row; only the background and focus frame are then drawn.
    if (const std::optional<std::wstring> text = row_text(item.hwndItem, item.itemID)) {
        const HGDIOBJ previous = ::SelectObject(item.hDC, font_);
        ::SetBkMode(item.hDC, TRANSPARENT);
        ::SetTextColor(item.hDC, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        // A copy is indented, because the focus frame below still needs the full row.
        RECT area = item.rcItem;
        area.left += 2; // the margin of a list box's own rows
        ::DrawTextW(item.hDC, text->c_str(), static_cast<int>(text->size()), &area,
                    DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
        ::SelectObject(item.hDC, previous);
    }
    // The frame is drawn by inverting pixels, so it must come once, after the background and text.
    if ((item.itemState & ODS_FOCUS) != 0) {
        ::DrawFocusRect(item.hDC, &item.rcItem);
    }
    return true;
}

// Turning drawing on does not repaint what changed meanwhile, so the list is also invalidated.
// Clearing the flag lets the next row change turn drawing off again.
void Win32Window::draw_held_rows()
{
    for (const SideId which : {SideId::left, SideId::right}) {
        bool& held = rows_held_[index(which)];
        if (held) {
            HWND list = side(which).list;
            ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
            ::InvalidateRect(list, nullptr, TRUE);
            held = false;
        }
    }
}

void Win32Window::show_selection(std::optional<SideId> selected, std::size_t index)
{
    for (const SideId which : {SideId::left, SideId::right}) {
        HWND list = side(which).list;
        // Selected in place: the list keeps its scroll position.
        const LRESULT top = ::SendMessageW(list, LB_GETTOPINDEX, 0, 0);
        // -1 clears a selection and equals what LB_GETCURSEL answers when there is none. Selecting
        // row 5 on the left asks for 5 there and -1 on the right; no side asks for -1 in both.
        const WPARAM wanted = selected == which ? static_cast<WPARAM>(index) : static_cast<WPARAM>(-1);
        if (::SendMessageW(list, LB_GETCURSEL, 0, 0) != static_cast<LRESULT>(wanted)) {
            ::SendMessageW(list, LB_SETCURSEL, wanted, 0);
            ::SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
        }
    }
}

void Win32Window::show_root(SideId which, const std::string& text)
{
    set_line_text(side(which).label, text);
}

void Win32Window::show_paths(const std::string& first, const std::string& second)
{
    set_line_text(stats_first_path_label, first);
    set_line_text(stats_second_path_label, second);
}

void Win32Window::show_path_colours(bool first_exists, bool second_exists)
{
    set_colour(stats_first_path_label, first_exists ? dark_green : red);
    set_colour(stats_second_path_label, second_exists ? dark_green : red);
}

void Win32Window::show_panel(const PanelState& state)
{
    show_text(status_label, state.status);
    show_text(stats_compare_label, state.summary);
    set_line_text(stats_action_label, state.action);
    if (state.action_coloured) {
        set_colour(stats_action_label, state.action_colour == FileSync::TextColour::green ? dark_green : red);
    }
    show_text(stats_sync_label, state.statistics);
    show_text(exclusions_label, state.exclusions);
    show_bar(files_progress_bar, state.files_value, state.files_maximum);
    show_bar(size_progress_bar, state.size_value, state.size_maximum);
    // During a run its paths stay in sight: no root changes, no second run.
    enable(stats_sync_button, !state.mirror_running);
    enable(stop_button, state.mirror_running);
    for (const SideId which : {SideId::left, SideId::right}) {
        enable(side(which).button, !state.mirror_running);
    }
    enable(problems_button, !state.problems_offer.empty());
    if (!state.problems_offer.empty()) {
        show_text(problems_button, state.problems_offer);
    }
}

bool Win32Window::ask(const Question& question)
{
    if (answer_question) {
        return answer_question(question);
    }
    return ask_in_box(window_, font_, dpi_, question);
}

std::optional<std::string> Win32Window::edit_patterns(const PatternEditor& texts, const std::string& text)
{
    return edit_in_box(window_, font_, dpi_, texts, text);
}

void Win32Window::show_problem_list(const std::string& title, const std::vector<std::string>& rows)
{
    problems_.show(window_, font_, dpi_, title, rows);
}

void Win32Window::paint_now()
{
    // With a null handle RedrawWindow would act on the desktop. Only areas already marked invalid
    // are painted.
    if (window_ != nullptr) {
        ::RedrawWindow(window_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
}

void Win32Window::scroll_lists(int rows)
{
    for (const SideId which : {SideId::left, SideId::right}) {
        HWND list = side(which).list;
        const LRESULT count = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
        const LRESULT top = ::SendMessageW(list, LB_GETTOPINDEX, 0, 0);
        // With 10 rows and the top at 8, scrolling by 3 gives 9 instead of 11. An empty list gives
        // 0, because the upper limit never falls below the lower one.
        const LRESULT wanted = std::clamp<LRESULT>(top + rows, 0, std::max<LRESULT>(count - 1, 0));
        ::SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(wanted), 0);
    }
}

std::optional<std::string> Win32Window::choose_folder(const std::string& start)
{
    return choose_folder_dialog(start);
}
