// SPDX-License-Identifier: Apache-2.0
// What the person does in the Win32 window, forwarded to the window logic.
#include "ui/win32/win32_window.hpp"
#include "ui/win32/window_controls.hpp"
#include "words/failure_text.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>

#include <windowsx.h>

namespace {

bool is_press(UINT message) { return message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK; }

// Messages by which the person may move a list's selection: presses, drags
// (and the list's own scrolling timer while dragging past its edge), keys.
bool may_select(UINT message)
{
    return is_press(message) || message == WM_MOUSEMOVE || message == WM_TIMER || message == WM_KEYDOWN ||
           message == WM_CHAR;
}

LRESULT selected_row(HWND list) { return ::SendMessageW(list, LB_GETCURSEL, 0, 0); }

} // namespace

LRESULT CALLBACK Win32Window::window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto* self = reinterpret_cast<Win32Window*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return ::DefWindowProcW(window, message, wparam, lparam);
    }
    // Many messages arrive through the system's own calls, which no
    // exception may cross: whatever fails is shown in the window.
    try {
        return self->handle_message(message, wparam, lparam);
    } catch (const std::exception& error) {
        self->report_failure(error);
    } catch (...) {
        self->report_failure("Unknown error");
    }
    return 0;
}

LRESULT CALLBACK Win32Window::list_procedure(HWND list, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                             DWORD_PTR window)
{
    if (message == WM_NCDESTROY) {
        ::RemoveWindowSubclass(list, &Win32Window::list_procedure, list_subclass);
        return ::DefSubclassProc(list, message, wparam, lparam);
    }
    auto* self = reinterpret_cast<Win32Window*>(window);
    try {
        return self->list_message(list, message, wparam, lparam);
    } catch (const std::exception& error) {
        self->report_failure(error);
    } catch (...) {
        self->report_failure("Unknown error");
    }
    return 0;
}

LRESULT Win32Window::list_message(HWND list, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_MOUSEWHEEL) {
        wheel(wparam, lparam);
        return 0;
    }
    // The list stores no strings: its texts are answered from the rows the
    // window draws, for whoever reads it as a list box with strings.
    if (message == LB_GETTEXTLEN || message == LB_GETTEXT) {
        const std::optional<std::wstring> text = row_text(list, wparam);
        if (!text) {
            return LB_ERR;
        }
        if (message == LB_GETTEXT) {
            std::copy(text->begin(), text->end(), reinterpret_cast<wchar_t*>(lparam));
            reinterpret_cast<wchar_t*>(lparam)[text->size()] = L'\0';
        }
        return static_cast<LRESULT>(text->size());
    }
    if (message == WM_VSCROLL) {
        const LRESULT result = ::DefSubclassProc(list, message, wparam, lparam);
        align_lists(list);
        return result;
    }
    if (!may_select(message)) {
        return ::DefSubclassProc(list, message, wparam, lparam);
    }
    // The list box tells of a selection at its own moments (on release,
    // not for rows passed while dragging): the window compares instead.
    // Every move of the selection by the person counts, and so does a
    // press on the row already selected.
    const LRESULT before = selected_row(list);
    LRESULT pressed = LB_ERR;
    if (is_press(message)) {
        const LRESULT hit = ::SendMessageW(list, LB_ITEMFROMPOINT, 0, lparam);
        if (HIWORD(hit) == 0) { // on a row, not below the last one
            pressed = LOWORD(hit);
        }
    }
    const LRESULT result = ::DefSubclassProc(list, message, wparam, lparam);
    align_lists(list);
    const LRESULT after = selected_row(list);
    if (after != LB_ERR && (after != before || (pressed != LB_ERR && pressed == after))) {
        logic_->on_select(list == sides_[0].list ? SideId::left : SideId::right, static_cast<std::size_t>(after));
    }
    return result;
}

void Win32Window::wheel(WPARAM wparam, LPARAM lparam)
{
    // The wheel reaches the control that has the focus (or, on newer
    // systems, the one under the pointer): either way only a turn over
    // a list moves the lists, both together, one row.
    const POINT pointer{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    const HWND under = ::WindowFromPoint(pointer);
    if (under == sides_[0].list || under == sides_[1].list) {
        logic_->sync_scroll(GET_WHEEL_DELTA_WPARAM(wparam));
    }
}

void Win32Window::align_lists(HWND list)
{
    const HWND other = list == sides_[0].list ? sides_[1].list : sides_[0].list;
    const LRESULT top = ::SendMessageW(list, LB_GETTOPINDEX, 0, 0);
    if (top != LB_ERR && ::SendMessageW(other, LB_GETTOPINDEX, 0, 0) != top) {
        ::SendMessageW(other, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
    }
}

void Win32Window::on_button(int id)
{
    if (id == left_button_id) {
        logic_->ask_directory(SideId::left);
    } else if (id == right_button_id) {
        logic_->ask_directory(SideId::right);
    } else if (id == sync_button_id) {
        logic_->sync_directories();
    } else if (id == stop_button_id) {
        logic_->stop_mirror();
    } else if (id == problems_button_id) {
        logic_->show_problems();
    } else if (id == keep_versions_id) {
        logic_->set_keep_versions(::SendMessageW(keep_versions_box, BM_GETCHECK, 0, 0) == BST_CHECKED);
    } else if (id == compare_times_id) {
        logic_->set_compare_times(::SendMessageW(compare_times_box, BM_GETCHECK, 0, 0) == BST_CHECKED);
    } else if (id == exclusions_button_id) {
        logic_->edit_exclusions();
    }
}

bool Win32Window::translate_key(const MSG& message)
{
    if (message.message != WM_KEYDOWN || message.wParam != VK_F5 || window_ == nullptr ||
        (message.hwnd != window_ && !::IsChild(window_, message.hwnd))) {
        return false;
    }
    // Windows sends the key to the control with the focus (a list, a
    // button): the window takes it before any of them.
    logic_->refresh();
    return true;
}

bool Win32Window::remember_focus(bool active)
{
    // A plain window keeps no focus of its own across a switch to another
    // program or a dialog: the control that had it gets it back.
    if (!active) {
        const HWND focus = ::GetFocus();
        if (focus != nullptr && ::IsChild(window_, focus)) {
            focused_ = focus;
        }
        return false;
    }
    ::SetFocus(focused_ != nullptr && ::IsWindow(focused_) ? focused_ : sides_[0].list);
    return true;
}

void Win32Window::report_failure(const std::exception& error)
{
    try {
        report_failure(FileUtils::describe(error).c_str());
    } catch (...) {
        report_failure(error.what()); // no words could be made: the failure's own text
    }
}

void Win32Window::report_failure(const char* what)
{
    try {
        logic_->set_action(what);
        logic_->set_status(FileSync::at_rest_status);
    } catch (...) {
        // Nothing more can be said; the window goes on.
    }
}
