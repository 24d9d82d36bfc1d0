// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ui/window_rule.hpp"

#include <optional>
#include <string>

#include <windows.h>

// The class of the patterns' editor, for whoever looks for it.
inline constexpr wchar_t pattern_editor_class[] = L"ZembrillPatterns";

// A modal box over `owner`: the logic's hint, a text box holding `text`
// (one pattern a line; Enter starts a new line), and its two buttons. The
// text as edited for the first, none for the other, Escape or the close box.
std::optional<std::string> edit_in_box(HWND owner, HFONT font, UINT dpi, const PatternEditor& texts,
                                       const std::string& text);
