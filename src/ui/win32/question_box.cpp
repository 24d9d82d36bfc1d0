// SPDX-License-Identifier: Apache-2.0
#include "ui/win32/question_box.hpp"

#include "core/wide_text.hpp"

#include <algorithm>

#include <commctrl.h>

namespace {

struct BoxState {
    bool done = false;
    bool go_on = false;
};

HINSTANCE instance() { return ::GetModuleHandleW(nullptr); }

LRESULT CALLBACK box_procedure(HWND box, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto* state = reinterpret_cast<BoxState*>(::GetWindowLongPtrW(box, GWLP_USERDATA));
    switch (message) {
    case WM_COMMAND:
        if (state != nullptr && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
            state->go_on = LOWORD(wparam) == IDOK;
            state->done = true;
        }
        return 0;
    case DM_GETDEFID:
        return MAKELRESULT(IDCANCEL, DC_HASDEFID);
    case WM_CLOSE:
        if (state != nullptr) {
            state->done = true;
        }
        return 0;
    default:
        return ::DefWindowProcW(box, message, wparam, lparam);
    }
}

void register_box_class()
{
    WNDCLASSEXW description{};
    if (::GetClassInfoExW(instance(), question_box_class, &description)) {
        return;
    }
    description.cbSize = sizeof(description);
    description.lpfnWndProc = box_procedure;
    description.hInstance = instance();
    description.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    description.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
    description.lpszClassName = question_box_class;
    ::RegisterClassExW(&description);
}

HWND child(HWND parent, const wchar_t* control_class, const std::wstring& text, DWORD style, int id, HFONT font)
{
    HWND control = ::CreateWindowExW(0, control_class, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                                     parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance(), nullptr);
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

// The text's size when broken into lines no wider than `width`.
SIZE text_size(HFONT font, const std::wstring& text, int width)
{
    HDC context = ::GetDC(nullptr);
    const HGDIOBJ previous = ::SelectObject(context, font);
    RECT area{0, 0, width, 0};
    ::DrawTextW(context, text.c_str(), static_cast<int>(text.size()), &area,
                DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    ::SelectObject(context, previous);
    ::ReleaseDC(nullptr, context);
    return {area.right - area.left, area.bottom - area.top};
}

} // namespace

bool ask_in_box(HWND owner, HFONT font, UINT dpi, const Question& question)
{
    register_box_class();
    const auto scaled = [dpi](int pixels) { return ::MulDiv(pixels, static_cast<int>(dpi), 96); };
    const std::wstring text = FileUtils::to_wide(question.text);
    const SIZE needed = text_size(font, text, scaled(440));
    const int margin = scaled(12);
    const int button_width = scaled(150);
    const int button_height = scaled(26);
    const int client_width = std::max<int>(needed.cx, 2 * button_width + margin) + 2 * margin;
    const int client_height = needed.cy + button_height + 3 * margin;
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    RECT frame{0, 0, client_width, client_height};
    ::AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
    RECT over{};
    ::GetWindowRect(owner, &over);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    HWND box = ::CreateWindowExW(WS_EX_DLGMODALFRAME, question_box_class, FileUtils::to_wide(question.title).c_str(),
                                 style, (over.left + over.right - width) / 2, (over.top + over.bottom - height) / 2,
                                 width, height, owner, nullptr, instance(), nullptr);
    if (box == nullptr) {
        return false; // no box, no consent
    }
    BoxState state;
    ::SetWindowLongPtrW(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
    HWND label = child(box, WC_STATICW, text, SS_LEFT | SS_NOPREFIX, 0, font);
    ::MoveWindow(label, margin, margin, needed.cx, needed.cy, FALSE);
    HWND go_on = child(box, WC_BUTTONW, FileUtils::to_wide(question.go_on), WS_TABSTOP | BS_PUSHBUTTON, IDOK, font);
    HWND cancel = child(box, WC_BUTTONW, FileUtils::to_wide(question.cancel), WS_TABSTOP | BS_DEFPUSHBUTTON,
                        IDCANCEL, font);
    const int buttons_top = client_height - margin - button_height;
    ::MoveWindow(go_on, client_width - margin - 2 * button_width - margin / 2, buttons_top, button_width,
                 button_height, FALSE);
    ::MoveWindow(cancel, client_width - margin - button_width, buttons_top, button_width, button_height, FALSE);

    run_modal_box(owner, box, cancel, state.done);
    return state.go_on;
}

void run_modal_box(HWND owner, HWND box, HWND focus, const bool& done, const std::function<void()>& closing)
{
    ::EnableWindow(owner, FALSE);
    ::ShowWindow(box, SW_SHOW);
    ::SetFocus(focus);
    MSG message{};
    while (!done) {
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
