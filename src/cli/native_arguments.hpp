// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

namespace Cli {

// The program's arguments after its name, as UTF-8. On Windows they are
// read again from the UTF-16 command line: `argv` holds them in the ANSI
// code page, where "é" may survive but no emoji does.
std::vector<std::string> native_arguments(int argc, char** argv);

} // namespace Cli
