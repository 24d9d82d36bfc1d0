// SPDX-License-Identifier: Apache-2.0
#include "ui/win32/pattern_editor.hpp"

#include "core/wide_text.hpp"
#include "ui/win32/modal_box.hpp"

#include <commctrl.h>

namespace {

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
    const auto scaled = [dpi](int pixels) { return ::MulDiv(pixels, static_cast<int>(dpi), 96); };
    const int margin = scaled(12);
    const int client_width = scaled(460);
    const int hint_height = scaled(48);
    const int edit_height = scaled(220);
    const int button_width = scaled(120);
    const int button_height = scaled(26);
    const int client_height = hint_height + edit_height + button_height + 4 * margin;
    BoxAnswer answer;
    HWND box = create_modal_box(pattern_editor_class, owner, texts.title, client_width, client_height, answer);
    if (box == nullptr) {
        return std::nullopt; // no box: the patterns stay as they are
    }
    HWND hint = box_control(box, 0, WC_STATICW, FileUtils::to_wide(texts.hint), SS_LEFT | SS_NOPREFIX, 0, font);
    ::MoveWindow(hint, margin, margin, client_width - 2 * margin, hint_height, FALSE);
    // Enter is a new line here, never the box's answer.
    HWND lines = box_control(box, WS_EX_CLIENTEDGE, WC_EDITW, edit_text(text),
                             WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL |
                                 ES_WANTRETURN,
                             0, font);
    ::MoveWindow(lines, margin, 2 * margin + hint_height, client_width - 2 * margin, edit_height, FALSE);
    HWND ok = box_control(box, 0, WC_BUTTONW, FileUtils::to_wide(texts.ok), WS_TABSTOP | BS_PUSHBUTTON, IDOK, font);
    HWND cancel =
        box_control(box, 0, WC_BUTTONW, FileUtils::to_wide(texts.cancel), WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, font);
    const int buttons_top = client_height - margin - button_height;
    ::MoveWindow(ok, client_width - margin - 2 * button_width - margin / 2, buttons_top, button_width, button_height,
                 FALSE);
    ::MoveWindow(cancel, client_width - margin - button_width, buttons_top, button_width, button_height, FALSE);

    std::string edited;
    // Read before the box goes: the text box goes with it.
    run_modal_box(owner, box, lines, answer, [&] {
        std::wstring typed(static_cast<std::size_t>(::GetWindowTextLengthW(lines)) + 1, L'\0');
        typed.resize(static_cast<std::size_t>(::GetWindowTextW(lines, typed.data(), static_cast<int>(typed.size()))));
        edited = FileUtils::from_wide(typed);
    });
    return answer.first ? std::optional<std::string>(std::move(edited)) : std::nullopt;
}
