// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>

namespace Cli {

struct TerminalInfo {
    bool is_terminal = false; // a terminal, or a console on Windows
    std::size_t width = 80;   // its columns
};

// What standard error is: the progress line is drawn only on a terminal.
TerminalInfo standard_error_terminal();

// For its lifetime, text written to the console is read as UTF-8, so that
// accented and other non-ASCII names show as they are (Windows; elsewhere
// the terminal already reads UTF-8). The console's own setting comes back
// afterwards.
class ConsoleOutput {
public:
    ConsoleOutput();
    ~ConsoleOutput();
    ConsoleOutput(const ConsoleOutput&) = delete;
    ConsoleOutput& operator=(const ConsoleOutput&) = delete;

private:
    unsigned previous_code_page_ = 0;
};

} // namespace Cli
