// SPDX-License-Identifier: Apache-2.0
#include "cli/terminal.hpp"

#include <windows.h>

namespace Cli {

// Tells whether standard error is a console and how wide its window is, and switches the console
// to UTF-8 between the constructor and destructor of ConsoleOutput.
TerminalInfo standard_error_terminal()
{
    TerminalInfo info;
    const HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    // A console answers GetConsoleMode; a file or a pipe does not.
    info.is_terminal = handle != nullptr && handle != INVALID_HANDLE_VALUE &&
                       ::GetFileType(handle) == FILE_TYPE_CHAR && ::GetConsoleMode(handle, &mode);
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    if (info.is_terminal && ::GetConsoleScreenBufferInfo(handle, &screen)) {
        // Both edges belong to the window, hence the + 1: Left 0 and Right 119 make 120 columns.
        const int columns = screen.srWindow.Right - screen.srWindow.Left + 1;
        if (columns > 0) {
            info.width = static_cast<std::size_t>(columns);
        }
    }
    return info;
}

ConsoleOutput::ConsoleOutput() : previous_code_page_(::GetConsoleOutputCP())
{
    // GetConsoleOutputCP answers 0 when it fails; there is then no setting to put back, so none is
    // changed.
    if (previous_code_page_ != 0) {
        ::SetConsoleOutputCP(CP_UTF8);
    }
}

ConsoleOutput::~ConsoleOutput()
{
    if (previous_code_page_ != 0) {
        ::SetConsoleOutputCP(previous_code_page_);
    }
}

} // namespace Cli
