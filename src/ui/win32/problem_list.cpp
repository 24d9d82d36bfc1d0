// SPDX-License-Identifier: Apache-2.0
#include "ui/win32/problem_list.hpp"

#include "core/wide_text.hpp"

#include <algorithm>

#include <commctrl.h>

namespace {

constexpr wchar_t list_window_class[] = L"ZembrillProblems";

HINSTANCE instance() { return ::GetModuleHandleW(nullptr); }

} // namespace

ProblemList::~ProblemList()
{
    if (window_ != nullptr && ::IsWindow(window_)) {
        ::DestroyWindow(window_);
    }
}

LRESULT CALLBACK ProblemList::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto* self = reinterpret_cast<ProblemList*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr && message == WM_SIZE && self->list_ != nullptr) {
        ::MoveWindow(self->list_, 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
        return 0;
    }
    if (self != nullptr && message == WM_NCDESTROY) {
        self->window_ = nullptr;
        self->list_ = nullptr;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

void ProblemList::show(HWND owner, HFONT font, UINT dpi, const std::string& title,
                       const std::vector<std::string>& rows)
{
    if (window_ == nullptr) {
        WNDCLASSEXW description{};
        if (!::GetClassInfoExW(instance(), list_window_class, &description)) {
            description.cbSize = sizeof(description);
            description.lpfnWndProc = &ProblemList::procedure;
            description.hInstance = instance();
            description.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
            description.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
            description.lpszClassName = list_window_class;
            ::RegisterClassExW(&description);
        }
        RECT over{};
        ::GetWindowRect(owner, &over);
        const int width = std::max<int>((over.right - over.left) * 2 / 3, ::MulDiv(400, static_cast<int>(dpi), 96));
        const int height = std::max<int>((over.bottom - over.top) / 2, ::MulDiv(240, static_cast<int>(dpi), 96));
        window_ = ::CreateWindowExW(WS_EX_TOOLWINDOW, list_window_class, L"", WS_OVERLAPPEDWINDOW,
                                    over.left + (over.right - over.left - width) / 2,
                                    over.top + (over.bottom - over.top - height) / 2, width, height, owner, nullptr,
                                    instance(), nullptr);
        if (window_ == nullptr) {
            return;
        }
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        // A list with strings: every row can be read and copied as it is.
        list_ = ::CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTBOXW, L"",
                                  WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT, 0, 0, 0, 0,
                                  window_, nullptr, instance(), nullptr);
        ::SendMessageW(list_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        RECT client{};
        ::GetClientRect(window_, &client);
        ::MoveWindow(list_, 0, 0, client.right, client.bottom, FALSE);
    }
    ::SetWindowTextW(window_, FileUtils::to_wide(title).c_str());
    ::SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
    ::SendMessageW(list_, LB_RESETCONTENT, 0, 0);
    int widest = 0;
    HDC context = ::GetDC(list_);
    const HGDIOBJ previous = ::SelectObject(context, font);
    for (const std::string& row : rows) {
        const std::wstring wide = FileUtils::to_wide(row);
        ::SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
        SIZE size{};
        ::GetTextExtentPoint32W(context, wide.c_str(), static_cast<int>(wide.size()), &size);
        widest = std::max<int>(widest, size.cx);
    }
    ::SelectObject(context, previous);
    ::ReleaseDC(list_, context);
    // A long path scrolls sideways rather than being cut.
    ::SendMessageW(list_, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + 8), 0);
    ::SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list_, nullptr, TRUE);
    ::ShowWindow(window_, SW_SHOW);
    ::SetForegroundWindow(window_);
}
