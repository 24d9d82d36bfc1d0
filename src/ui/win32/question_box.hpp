// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ui/question.hpp"

#include <windows.h>

// The class of the question box's window, for whoever looks for it.
inline constexpr wchar_t question_box_class[] = L"ZembrillQuestion";

// A modal box over `owner` with the question's text and its two buttons
// named by the logic (a system message box names its buttons in the
// system's language). The owner is disabled meanwhile; its timers go on.
// True for the first button; Escape, the close box and Enter (the other
// button is the default: a stray key changes nothing) answer false.
bool ask_in_box(HWND owner, HFONT font, UINT dpi, const Question& question);
