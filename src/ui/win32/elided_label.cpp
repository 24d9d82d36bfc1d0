// SPDX-License-Identifier: Apache-2.0
#include "ui/win32/elided_label.hpp"

#include <cstddef>

namespace {

// Draws a label of one or more lines and shortens each line that is too wide by putting an
// ellipsis in its middle. draw_elided_label splits the text, and elide_middle searches for the
// longest shortened form, measuring candidates built by joined_ends. Widths depend on the font
// selected in the context, so it must be selected before anything is measured.
int text_width(HDC context, std::wstring_view text)
{
    SIZE size{};
    ::GetTextExtentPoint32W(context, text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
}

bool is_high_surrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The first `kept` units split between both ends of `line` around the ellipsis.
std::wstring joined_ends(std::wstring_view line, std::size_t kept)
{
    // The odd unit goes to the head: 5 kept units give 3 at the start and 2 at the end. A cut
    // inside a surrogate pair drops the half that is left, so slightly fewer may be shown.
    std::size_t head = (kept + 1) / 2;
    std::size_t tail = kept / 2;
    if (head > 0 && is_high_surrogate(line[head - 1])) {
        --head;
    }
    std::size_t tail_start = line.size() - tail;
    if (tail > 0 && is_low_surrogate(line[tail_start])) {
        ++tail_start;
    }
    std::wstring shown(line.substr(0, head));
    shown += L'\u2026';
    shown += line.substr(tail_start);
    return shown;
}

} // namespace

// A line that fits comes back unchanged. Otherwise a binary search over the number of kept units
// finds the cut.
std::wstring elide_middle(HDC context, std::wstring_view line, int width)
{
    if (text_width(context, line) <= width) {
        return std::wstring(line);
    }
    // The most units kept that still fit.
    std::size_t low = 0;
    std::size_t high = line.size();
    while (low < high) {
        // Rounded up so that the search ends: with low 4 and high 5 it tries 5, while rounding
        // down would try 4 again and again.
        const std::size_t middle = (low + high + 1) / 2;
        if (text_width(context, joined_ends(line, middle)) <= width) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    // When nothing else fits, low is 0 and the ellipsis stands alone, even if it is wider than the
    // area.
    return joined_ends(line, low);
}

// Returns true when at least one line was shortened.
bool draw_elided_label(HDC context, const RECT& area, std::wstring_view text, const ElidedLabelLook& look)
{
    // The drawing context goes back as it came.
    const int saved = ::SaveDC(context);
    ::FillRect(context, &area, look.background);
    ::SelectObject(context, look.font);
    ::SetTextColor(context, look.colour);
    ::SetBkMode(context, TRANSPARENT);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(context, &metrics);
    const int line_height = metrics.tmHeight + metrics.tmExternalLeading;
    const int width = area.right - area.left;

    bool cut = false;
    RECT line_area = area;
    std::size_t start = 0;
    // The "<=" lets an empty text or a final line break still give an empty line. For "a\nb" the
    // starts are 0 and 2, then 4 passes the size of 3 and ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find(L'\n', start);
        if (end == std::wstring_view::npos) {
            end = text.size();
        }
        const std::wstring_view line = text.substr(start, end - start);
        const std::wstring shown = elide_middle(context, line, width);
        cut = cut || shown != line;
        line_area.bottom = line_area.top + line_height;
        ::DrawTextW(context, shown.c_str(), static_cast<int>(shown.size()), &line_area,
                    DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS);
        line_area.top += line_height;
        start = end + 1;
    }
    ::RestoreDC(context, saved);
    return cut;
}
