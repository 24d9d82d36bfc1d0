// SPDX-License-Identifier: Apache-2.0
#include "cli/terminal.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

namespace Cli {

// Asks the system whether standard error is a terminal and how wide it is, keeping the default 80
// columns when no width above 0 is told.
TerminalInfo standard_error_terminal()
{
    TerminalInfo info;
    info.is_terminal = ::isatty(STDERR_FILENO) == 1;
    winsize size{};
    if (info.is_terminal && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        info.width = size.ws_col;
    }
    return info;
}

ConsoleOutput::ConsoleOutput() = default;

ConsoleOutput::~ConsoleOutput() = default;

} // namespace Cli
