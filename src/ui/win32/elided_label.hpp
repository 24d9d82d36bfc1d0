// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

#include <windows.h>

// `line` cut in its middle and joined by "…" so that it fits `width` pixels
// in the font selected into `context`; the whole line when it fits. A
// character outside the basic plane is never cut in two.
std::wstring elide_middle(HDC context, std::wstring_view line, int width);

// A label that never widens the window: each line of `text` elided in its
// middle. Answers whether a line had to be cut (the tooltip then shows
// the whole text).
struct ElidedLabelLook {
    HFONT font = nullptr;
    COLORREF colour = 0;
    HBRUSH background = nullptr;
};
bool draw_elided_label(HDC context, const RECT& area, std::wstring_view text, const ElidedLabelLook& look);
