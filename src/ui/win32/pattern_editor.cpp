// SPDX-License-Identifier: Apache-2.0
#include "ui/win32/pattern_editor.hpp"

#include "core/wide_text.hpp"
#include "ui/win32/question_box.hpp"

#include <commctrl.h>

namespace {

struct EditorState {
    bool done = false;
    bool taken = false;
};

HINSTANCE instance() { return ::GetModuleHandleW(nullptr); }

LRESULT CALLBACK editor_procedure(HWND box, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto* state = reinterpret_cast<EditorState*>(::GetWindowLongPtrW(box, GWLP_USERDATA));
    switch (message) {
    case WM_COMMAND:
        if (state != nullptr && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
            state->taken = LOWORD(wparam) == IDOK;
            state->done = true;
        }
        return 0;
    case WM_CLOSE:
        if (state != nullptr) {
            state->done = true;
        }
        return 0;
    default:
        return ::DefWindowProcW(box, message, wparam, lparam);
    }
}

void register_editor_class()
{
    WNDCLASSEXW description{};
    if (::GetClassInfoExW(instance(), pattern_editor_class, &description)) {
        return;
    }
    description.cbSize = sizeof(description);
    description.lpfnWndProc = editor_procedure;
    description.hInstance = instance();
    description.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    description.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
    description.lpszClassName = pattern_editor_class;
    ::RegisterClassExW(&description);
}

HWND control(HWND parent, DWORD extended, const wchar_t* control_class, const std::wstring& text, DWORD style, int id,
             HFONT font)
{
    HWND made = ::CreateWindowExW(extended, control_class, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                                  parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance(), nullptr);
    ::SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return made;
}

// The edit control breaks lines with "\r\n".
std::wstring edit_text(const std::string& text)
{
    std::wstring lines;
    for (const wchar_t c : FileUtils::to_wide(text)) {
        if (c == L'\n') {
            lines += L'\r';
        }
        lines += c;
    }
    return lines;
}

} // namespace

std::optional<std::string> edit_in_box(HWND owner, HFONT font, UINT dpi, const PatternEditor& texts,
                                       const std::string& text)
{
    register_editor_class();
    const auto scaled = [dpi](int pixels) { return ::MulDiv(pixels, static_cast<int>(dpi), 96); };
    const int margin = scaled(12);
    const int client_width = scaled(460);
    const int hint_height = scaled(48);
    const int edit_height = scaled(220);
    const int button_width = scaled(120);
    const int button_height = scaled(26);
    const int client_height = hint_height + edit_height + button_height + 4 * margin;
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    RECT frame{0, 0, client_width, client_height};
    ::AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
    RECT over{};
    ::GetWindowRect(owner, &over);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    HWND box = ::CreateWindowExW(WS_EX_DLGMODALFRAME, pattern_editor_class, FileUtils::to_wide(texts.title).c_str(),
                                 style, (over.left + over.right - width) / 2, (over.top + over.bottom - height) / 2,
                                 width, height, owner, nullptr, instance(), nullptr);
    if (box == nullptr) {
        return std::nullopt; // no box: the patterns stay as they are
    }
    EditorState state;
    ::SetWindowLongPtrW(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
    HWND hint = control(box, 0, WC_STATICW, FileUtils::to_wide(texts.hint), SS_LEFT | SS_NOPREFIX, 0, font);
    ::MoveWindow(hint, margin, margin, client_width - 2 * margin, hint_height, FALSE);
    HWND lines = control(box, WS_EX_CLIENTEDGE, WC_EDITW, edit_text(text),
                         WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL |
                             ES_WANTRETURN,
                         0, font);
    ::MoveWindow(lines, margin, 2 * margin + hint_height, client_width - 2 * margin, edit_height, FALSE);
    HWND ok = control(box, 0, WC_BUTTONW, FileUtils::to_wide(texts.ok), WS_TABSTOP | BS_PUSHBUTTON, IDOK, font);
    HWND cancel =
        control(box, 0, WC_BUTTONW, FileUtils::to_wide(texts.cancel), WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, font);
    const int buttons_top = client_height - margin - button_height;
    ::MoveWindow(ok, client_width - margin - 2 * button_width - margin / 2, buttons_top, button_width, button_height,
                 FALSE);
    ::MoveWindow(cancel, client_width - margin - button_width, buttons_top, button_width, button_height, FALSE);

    std::optional<std::string> edited;
    // Read before the box goes: the text box goes with it.
    const auto read_back = [&] {
        std::wstring typed(static_cast<std::size_t>(::GetWindowTextLengthW(lines)) + 1, L'\0');
        typed.resize(static_cast<std::size_t>(::GetWindowTextW(lines, typed.data(), static_cast<int>(typed.size()))));
        edited = FileUtils::from_wide(typed);
    };
    run_modal_box(owner, box, lines, state.done, read_back);
    return state.taken ? edited : std::nullopt;
}
