// SPDX-License-Identifier: Apache-2.0
#include "ui/win32/window_layout.hpp"

#include <algorithm>

namespace {

// Text lines each label holds: the summary three, the action two (a copy
// line and its destination), the statistics five.
constexpr std::array<int, 7> label_lines{1, 1, 1, 1, 3, 2, 5};

// Negative sizes become zero, so in a window too small for its controls no rectangle is turned
// inside out.
RECT rect(int left, int top, int width, int height)
{
    return {left, top, left + std::max(width, 0), top + std::max(height, 0)};
}

} // namespace

// The panel's height is added up first because the panel hangs from the bottom edge; the lists
// then take what lies between it and the root labels.
WindowLayout lay_out_window(const LayoutMetrics& metrics)
{
    const auto scaled = [&](int pixels) { return ::MulDiv(pixels, static_cast<int>(metrics.dpi), 96); };
    const int margin = scaled(9);
    const int gap = scaled(4);
    const int button_height = std::max(metrics.line_height + scaled(10), scaled(25));
    const int bar_height = scaled(16);
    const int full_width = metrics.width - 2 * margin;

    WindowLayout layout;
    int panel_height = 0;
    for (const int lines : label_lines) {
        panel_height += lines * metrics.line_height + gap;
    }
    // This sum must count the same heights and gaps as the placement below. At 96 dpi with
    // 15-pixel lines it is 14 lines and 7 gaps (238), the bars (40) and the button (25), so 303;
    // in a height of 600 the panel starts at 288 and ends at 591, one margin from the edge.
    panel_height += 2 * (bar_height + gap) + button_height;
    // In a window shorter than the panel, y stops at 0 and the panel runs off the bottom;
    // lists_bottom is then negative and the lists get no height.
    int y = std::max(metrics.height - margin - panel_height, 0);
    const int lists_bottom = y - margin;
    // The index serves as a PanelElement too, so label_lines must keep the order of the enum's
    // first seven values.
    for (std::size_t i = 0; i < label_lines.size(); ++i) {
        const int height = label_lines[i] * metrics.line_height;
        layout.panel[i] = rect(margin, y, full_width, height);
        y += height + gap;
    }
    for (const PanelElement bar : {PanelElement::files_bar, PanelElement::size_bar}) {
        layout.panel[static_cast<std::size_t>(bar)] = rect(margin, y, full_width, bar_height);
        y += bar_height + gap;
    }
    // The box keeps room for its label; the button has the rest of the line.
    const int box_width = std::min(scaled(240), full_width / 2);
    layout.panel[static_cast<std::size_t>(PanelElement::sync_button)] =
        rect(margin, y, full_width - box_width - gap, button_height);
    layout.keep_versions_box = rect(margin + full_width - box_width, y, box_width, button_height);

    // The margins are left, middle and right. A width of 400 gives columns of 186 at 9 and 204;
    // the odd pixel stays at the right.
    const int column_width = (metrics.width - 3 * margin) / 2;
    for (std::size_t column = 0; column < 2; ++column) {
        const int x = margin + static_cast<int>(column) * (column_width + margin);
        int top = margin;
        layout.buttons[column] = rect(x, top, column_width, button_height);
        top += button_height + gap;
        layout.root_labels[column] = rect(x, top, column_width, metrics.line_height);
        top += metrics.line_height + gap;
        layout.lists[column] = rect(x, top, column_width, lists_bottom - top);
    }
    return layout;
}
