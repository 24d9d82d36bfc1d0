// SPDX-License-Identifier: Apache-2.0
#include "ui/win32/question_box.hpp"

#include "core/wide_text.hpp"
#include "ui/win32/modal_box.hpp"

#include <algorithm>

#include <commctrl.h>

namespace {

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
    const auto scaled = [dpi](int pixels) { return ::MulDiv(pixels, static_cast<int>(dpi), 96); };
    const std::wstring text = FileUtils::to_wide(question.text);
    const SIZE needed = text_size(font, text, scaled(440));
    const int margin = scaled(12);
    const int button_width = scaled(150);
    const int button_height = scaled(26);
    const int client_width = std::max<int>(needed.cx, 2 * button_width + margin) + 2 * margin;
    const int client_height = needed.cy + button_height + 3 * margin;
    BoxAnswer answer;
    HWND box = create_modal_box(question_box_class, owner, question.title, client_width, client_height, answer);
    if (box == nullptr) {
        return false; // no box, no consent
    }
    HWND label = box_control(box, 0, WC_STATICW, text, SS_LEFT | SS_NOPREFIX, 0, font);
    ::MoveWindow(label, margin, margin, needed.cx, needed.cy, FALSE);
    HWND go_on =
        box_control(box, 0, WC_BUTTONW, FileUtils::to_wide(question.go_on), WS_TABSTOP | BS_PUSHBUTTON, IDOK, font);
    HWND cancel = box_control(box, 0, WC_BUTTONW, FileUtils::to_wide(question.cancel), WS_TABSTOP | BS_DEFPUSHBUTTON,
                              IDCANCEL, font);
    const int buttons_top = client_height - margin - button_height;
    ::MoveWindow(go_on, client_width - margin - 2 * button_width - margin / 2, buttons_top, button_width,
                 button_height, FALSE);
    ::MoveWindow(cancel, client_width - margin - button_width, buttons_top, button_width, button_height, FALSE);
    run_modal_box(owner, box, cancel, answer);
    return answer.first;
}
