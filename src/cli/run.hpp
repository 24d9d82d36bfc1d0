// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "settings/config_location.hpp"

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace Cli {

// Where a run writes and what it knows of the terminal it runs in.
struct Environment {
    std::ostream& out;             // results, the dry run's list, --json
    std::ostream& err;             // "Skipped: ..." lines, errors, the progress line
    bool err_is_terminal = false;  // the progress line is drawn only then
    std::size_t width = 80;        // the terminal's columns
    std::stop_token stop = {};     // Ctrl+C: the run ends after the file in hand
    std::stop_token stop_now = {}; // a second Ctrl+C: the copy in hand stops too
    std::function<double()> clock = {}; // the progress line's seconds; a steady clock when empty
    // Where the settings live: the log of runs is beside them. None: no log
    // is written, and `log` has none to show.
    std::optional<FileUtils::ConfigLocation> config = {};
};

// Runs one command line (the arguments after the program's name) and
// returns the exit status.
int run(const std::vector<std::string>& arguments, const Environment& environment);

} // namespace Cli
