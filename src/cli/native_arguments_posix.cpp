// SPDX-License-Identifier: Apache-2.0
#include "cli/native_arguments.hpp"

namespace Cli {

// Names are bytes here: they are passed on as they came.
std::vector<std::string> native_arguments(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    return arguments;
}

} // namespace Cli
