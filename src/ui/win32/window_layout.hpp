// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cstddef>

#include <windows.h>

// The status panel's elements from top to bottom.
enum class PanelElement : std::size_t {
    status,
    spacer,
    first_path,
    second_path,
    summary,
    action,
    statistics,
    files_bar,
    size_bar,
    sync_button,
};
inline constexpr std::size_t panel_elements = 10;

// Where every control goes in a client area: the two sides above (button,
// root label, list; columns of equal width, the lists taking every spare
// pixel of height), the status panel below at its natural height, each of
// its elements as wide as the window but the sync button, which shares
// its line with the stop and problems buttons, and below it the line of
// the run's choices: the versions box, the dates box, the patterns' button
// and the line saying whether patterns are in force.
struct WindowLayout {
    std::array<RECT, 2> buttons{};
    std::array<RECT, 2> root_labels{};
    std::array<RECT, 2> lists{};
    std::array<RECT, panel_elements> panel{};
    RECT stop_button{};       // on the sync button's line: "Arrêter", then the list of problems
    RECT problems_button{};
    RECT keep_versions_box{}; // the line below the sync button's, from its left
    RECT compare_times_box{};
    RECT exclusions_button{};
    RECT exclusions_label{};  // the rest of that line
};

struct LayoutMetrics {
    int width = 0;       // client area
    int height = 0;
    int line_height = 0; // one line of the window's font
    UINT dpi = 96;
};

// Below `minimum_client_size` the lists keep a few rows and every button
// its label: the window gets no smaller (and a client area smaller still,
// as a bare X server may give, pushes the panel down rather than letting
// the lists vanish).
WindowLayout lay_out_window(const LayoutMetrics& metrics);
SIZE minimum_client_size(const LayoutMetrics& metrics);
// The rows a list keeps however small the window.
inline constexpr int minimum_list_rows = 4;
