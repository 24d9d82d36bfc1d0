// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "cli/arguments.hpp"
#include "cli/progress_panel.hpp"
#include "cli/run.hpp"
#include "core/compare_rule.hpp"

#include <chrono>
#include <string>

namespace Cli {

// Why LEFT cannot be read from (absent, or a test that failed); empty when
// it can.
std::string left_problem(const std::string& left);
// The same for RIGHT, for the count and the check, which only read it: a
// missing RIGHT is a copy drive not plugged in, not a copy out of date.
std::string right_problem(const std::string& right);

// The engine's rule for the comparison the line asked for (contents: the
// check reads the bytes of files of one size, which the rule leaves to it).
FileUtils::SameRule same_rule(Comparison comparison);

// A panel that draws on standard error only when that is a terminal and
// `show` allows it.
ProgressPanel::Settings panel_settings(const Environment& environment, bool show, ProgressPanel::Mode mode);

// Writes "zembrill-cli: TEXT" as a line of standard error (with the
// progress line already taken off).
void say_error(const Environment& environment, const std::string& text);

class Stopwatch {
public:
    double seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

inline constexpr const char* stopped_text = "stopped on request";

} // namespace Cli
