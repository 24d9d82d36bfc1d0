// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

namespace WindowArguments {

// What the window's command line asks for. The window takes no argument of
// its own: --help and --version answer without opening it (and without a
// display), anything else is a mistake to say, not a folder to open.
enum class Request { open_window, help, version, wrong };

struct Answer {
    Request request = Request::open_window;
    std::string text; // what to print: the usage, the version, or the mistake
    int status = 0;   // the exit status when the window is not opened
};

// `arguments` are those after the program's name. On Linux the toolkit has
// already taken its own options (-platform, -style ...) out of them when
// `toolkit_read` is set; before that, only --help and --version are read,
// and everything else is left to the toolkit.
struct Reading {
    bool toolkit_read = false;
};
Answer read(const std::vector<std::string>& arguments, Reading reading);

// The usage and "zembrill 1.2.3", each ending with a line break.
std::string usage_text();
std::string version_text();

} // namespace WindowArguments
