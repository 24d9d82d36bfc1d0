// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string_view>

#include <windows.h>

// The font of every control: the system's message font where it holds the
// window's signs, else the first of a few common faces that does. The caller
// deletes it with DeleteObject.
HFONT create_window_font(UINT dpi);

// Whether `font` has a glyph of its own for every character of `text`.
bool font_holds(HFONT font, std::wstring_view text);

// The markers the rows carry: same, different.
inline constexpr std::wstring_view row_markers = L"\u25A0\u25CB";
// Every sign the window draws beyond plain text: the markers and the
// action line's arrow.
inline constexpr std::wstring_view window_signs = L"\u25A0\u25CB\u2514";
