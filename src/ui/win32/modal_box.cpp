// SPDX-License-Identifier: Apache-2.0
#include "ui/win32/modal_box.hpp"

#include "core/wide_text.hpp"

namespace {

HINSTANCE instance() { return ::GetModuleHandleW(nullptr); }

LRESULT CALLBACK box_procedure(HWND box, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto* answer = reinterpret_cast<BoxAnswer*>(::GetWindowLongPtrW(box, GWLP_USERDATA));
    switch (message) {
    case WM_COMMAND:
        if (answer != nullptr && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
            answer->first = LOWORD(wparam) == IDOK;
            answer->done = true;
        }
        return 0;
    case DM_GETDEFID:
        return MAKELRESULT(IDCANCEL, DC_HASDEFID);
    case WM_CLOSE:
        if (answer != nullptr) {
            answer->done = true;
        }
        return 0;
    default:
        return ::DefWindowProcW(box, message, wparam, lparam);
    }
}

void register_box_class(const wchar_t* box_class)
{
    WNDCLASSEXW description{};
    if (::GetClassInfoExW(instance(), box_class, &description)) {
        return;
    }
    description.cbSize = sizeof(description);
    description.lpfnWndProc = box_procedure;
    description.hInstance = instance();
    description.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    description.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
    description.lpszClassName = box_class;
    ::RegisterClassExW(&description);
}

} // namespace

HWND create_modal_box(const wchar_t* box_class, HWND owner, const std::string& title, int width, int height,
                      BoxAnswer& answer)
{
    register_box_class(box_class);
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    RECT frame{0, 0, width, height};
    ::AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
    RECT over{};
    ::GetWindowRect(owner, &over);
    const int outer_width = frame.right - frame.left;
    const int outer_height = frame.bottom - frame.top;
    HWND box = ::CreateWindowExW(WS_EX_DLGMODALFRAME, box_class, FileUtils::to_wide(title).c_str(), style,
                                 (over.left + over.right - outer_width) / 2, (over.top + over.bottom - outer_height) / 2,
                                 outer_width, outer_height, owner, nullptr, instance(), nullptr);
    if (box != nullptr) {
        ::SetWindowLongPtrW(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&answer));
    }
    return box;
}

HWND box_control(HWND box, DWORD extended, const wchar_t* control_class, const std::wstring& text, DWORD style, int id,
                 HFONT font)
{
    HWND control = ::CreateWindowExW(extended, control_class, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                                     box, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance(), nullptr);
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

void run_modal_box(HWND owner, HWND box, HWND focus, const BoxAnswer& answer, const std::function<void()>& closing)
{
    ::EnableWindow(owner, FALSE);
    ::ShowWindow(box, SW_SHOW);
    ::SetFocus(focus);
    MSG message{};
    while (!answer.done) {
        if (::GetMessageW(&message, nullptr, 0, 0) <= 0) {
            ::PostQuitMessage(static_cast<int>(message.wParam)); // the program's loop must see it too
            break;
        }
        if (!::IsDialogMessageW(box, &message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    if (closing) {
        closing();
    }
    // The owner first, so the system gives it the activation back.
    ::EnableWindow(owner, TRUE);
    ::SetWindowLongPtrW(box, GWLP_USERDATA, 0);
    ::DestroyWindow(box);
}
