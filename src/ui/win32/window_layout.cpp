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

struct Sizes {
    int margin;
    int gap;
    int button_height;
    int bar_height;
    int box_width;      // the versions box and its label
    int compare_width;  // the dates box and its label
    int exclusions_width;
    int exclusions_label_minimum;
    int stop_width;
    int problems_width;
    int sync_minimum;   // "Synchroniser" keeps its label
    int column_minimum;
    int list_minimum;   // a few rows and the list's edges
    int panel_height;
};

Sizes sizes_of(const LayoutMetrics& metrics)
{
    const auto scaled = [&](int pixels) { return ::MulDiv(pixels, static_cast<int>(metrics.dpi), 96); };
    Sizes sizes{};
    sizes.margin = scaled(9);
    sizes.gap = scaled(4);
    sizes.button_height = std::max(metrics.line_height + scaled(10), scaled(25));
    sizes.bar_height = scaled(16);
    sizes.box_width = scaled(240);
    sizes.compare_width = scaled(210);
    sizes.exclusions_width = scaled(110);
    sizes.exclusions_label_minimum = scaled(150);
    sizes.stop_width = scaled(100);
    sizes.problems_width = scaled(170);
    sizes.sync_minimum = scaled(120);
    sizes.column_minimum = scaled(160);
    sizes.list_minimum = minimum_list_rows * metrics.line_height + scaled(4);
    for (const int lines : label_lines) {
        sizes.panel_height += lines * metrics.line_height + sizes.gap;
    }
    sizes.panel_height += 2 * (sizes.bar_height + sizes.gap) + 2 * sizes.button_height + sizes.gap;
    return sizes;
}

} // namespace

WindowLayout lay_out_window(const LayoutMetrics& metrics)
{
    const Sizes sizes = sizes_of(metrics);
    const int margin = sizes.margin;
    const int gap = sizes.gap;
    const int button_height = sizes.button_height;
    const int bar_height = sizes.bar_height;
    const int full_width = metrics.width - 2 * margin;

    WindowLayout layout;
    const int lists_top = margin + button_height + gap + metrics.line_height + gap;
    int y = std::max(metrics.height - margin - sizes.panel_height, lists_top + sizes.list_minimum + margin);
    const int lists_bottom = y - margin;
    for (std::size_t i = 0; i < label_lines.size(); ++i) {
        const int height = label_lines[i] * metrics.line_height;
        layout.panel[i] = rect(margin, y, full_width, height);
        y += height + gap;
    }
    for (const PanelElement bar : {PanelElement::files_bar, PanelElement::size_bar}) {
        layout.panel[static_cast<std::size_t>(bar)] = rect(margin, y, full_width, bar_height);
        y += bar_height + gap;
    }
    // The stop button and the problems button keep room for their labels;
    // "Synchroniser" has the rest of the line.
    const int right_part = sizes.stop_width + sizes.problems_width + 2 * gap;
    const int sync_width = full_width - right_part;
    layout.panel[static_cast<std::size_t>(PanelElement::sync_button)] = rect(margin, y, sync_width, button_height);
    int x = margin + sync_width + gap;
    layout.stop_button = rect(x, y, sizes.stop_width, button_height);
    x += sizes.stop_width + gap;
    layout.problems_button = rect(x, y, sizes.problems_width, button_height);
    // The choices: the boxes and the button keep room for their labels,
    // the line about the patterns has the rest.
    y += button_height + gap;
    x = margin;
    layout.keep_versions_box = rect(x, y, sizes.box_width, button_height);
    x += sizes.box_width + gap;
    layout.compare_times_box = rect(x, y, sizes.compare_width, button_height);
    x += sizes.compare_width + gap;
    layout.exclusions_button = rect(x, y, sizes.exclusions_width, button_height);
    x += sizes.exclusions_width + gap;
    layout.exclusions_label = rect(x, y, margin + full_width - x, button_height);

    const int column_width = (metrics.width - 3 * margin) / 2;
    for (std::size_t column = 0; column < 2; ++column) {
        const int left = margin + static_cast<int>(column) * (column_width + margin);
        int top = margin;
        layout.buttons[column] = rect(left, top, column_width, button_height);
        top += button_height + gap;
        layout.root_labels[column] = rect(left, top, column_width, metrics.line_height);
        top += metrics.line_height + gap;
        layout.lists[column] = rect(left, top, column_width, lists_bottom - top);
    }
    return layout;
}

SIZE minimum_client_size(const LayoutMetrics& metrics)
{
    const Sizes sizes = sizes_of(metrics);
    const int columns = 2 * sizes.column_minimum + 3 * sizes.margin;
    const int sync_line = sizes.sync_minimum + sizes.stop_width + sizes.problems_width + 2 * sizes.gap + 2 * sizes.margin;
    const int choices_line = sizes.box_width + sizes.compare_width + sizes.exclusions_width +
                             sizes.exclusions_label_minimum + 3 * sizes.gap + 2 * sizes.margin;
    const int height = sizes.margin + sizes.button_height + sizes.gap + metrics.line_height + sizes.gap +
                       sizes.list_minimum + sizes.margin + sizes.panel_height + sizes.margin;
    return {std::max({columns, sync_line, choices_line}), height};
}
