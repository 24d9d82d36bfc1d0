// SPDX-License-Identifier: Apache-2.0
#include "ui/window_arguments.hpp"

namespace WindowArguments {

std::string usage_text()
{
    return R"(Usage:
  zembrill             open the window
  zembrill --help      print this text
  zembrill --version   print the version

The window shows two folders side by side and mirrors the selected entry of
the left one onto the right one. It needs a graphical session; without one,
zembrill-cli does the same mirror, count and check in a terminal
(zembrill-cli --help).
)";
}

std::string version_text()
{
    return std::string("zembrill ") + ZEMBRILL_VERSION + "\n";
}

Answer read(const std::vector<std::string>& arguments, Reading reading)
{
    // As for zembrill-cli: help and version win over anything else on the line.
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            return {Request::help, usage_text(), 0};
        }
    }
    for (const std::string& argument : arguments) {
        if (argument == "--version") {
            return {Request::version, version_text(), 0};
        }
    }
    if (reading.toolkit_read && !arguments.empty()) {
        return {Request::wrong,
                "zembrill: unexpected argument '" + arguments.front() +
                    "' (the window takes none; zembrill-cli takes folders); try zembrill --help\n",
                64};
    }
    return {};
}

} // namespace WindowArguments
