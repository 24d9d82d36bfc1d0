// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ui/status_panel.hpp"

#include <cstdint>
#include <string>

// The latest value of every status panel element that long operations change.
struct PanelState {
    std::string status = FileSync::at_rest_status;
    std::string summary = "\n\n";
    std::string action;
    FileSync::TextColour action_colour = FileSync::TextColour::green;
    bool action_coloured = false; // no colour given yet: the label keeps its default
    std::string statistics = "\n\n\n\n";
    std::int64_t files_value = 0;
    std::int64_t files_maximum = 100;
    std::int64_t size_value = 0;
    std::int64_t size_maximum = 100;
    // A mirror runs: the stop button works, "Synchroniser" and the root
    // buttons do not (the run's paths stay in sight).
    bool mirror_running = false;
    // The button that opens the last run's list of problems; none when empty.
    std::string problems_offer;
    // Beside the "Exclusions…" button while patterns are in force
    // ("Exclusions : 3 motifs"); empty when none is.
    std::string exclusions;
};
