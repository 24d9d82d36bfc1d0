// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <string>

#include <windows.h>

// What a modal box of the program's own was answered: set by its window
// procedure, which all such boxes share. IDOK (the first button) answers
// true; IDCANCEL (the other button, Escape, Enter: a stray key changes
// nothing) and the close box answer false.
struct BoxAnswer {
    bool done = false;
    bool first = false;
};

// A box of class `box_class` (registered at its first use) over `owner`,
// centred on it, its client area `width` by `height`, answering into
// `answer`; none when the system refuses it.
HWND create_modal_box(const wchar_t* box_class, HWND owner, const std::string& title, int width, int height,
                      BoxAnswer& answer);

// A child control of a box in the box's font.
HWND box_control(HWND box, DWORD extended, const wchar_t* control_class, const std::wstring& text, DWORD style, int id,
                 HFONT font);

// Shows the box, modal: the owner disabled (its timers go on) and `focus`
// focused until the box is answered or the program quits; `closing` then
// reads what the box holds, and the box is destroyed.
void run_modal_box(HWND owner, HWND box, HWND focus, const BoxAnswer& answer, const std::function<void()>& closing = {});
