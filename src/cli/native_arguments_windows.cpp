// SPDX-License-Identifier: Apache-2.0
#include "cli/native_arguments.hpp"

#include "core/wide_text.hpp"

#include <windows.h>

#include <shellapi.h>

namespace Cli {

// Splits the UTF-16 command line, drops the program's name at index 0 and converts the rest with
// from_wide. If the split fails, the arguments in argv are passed on as they came.
std::vector<std::string> native_arguments(int argc, char** argv)
{
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        std::vector<std::string> arguments;
        for (int i = 1; i < argc; ++i) {
            arguments.emplace_back(argv[i]);
        }
        return arguments;
    }
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) {
        arguments.push_back(FileUtils::from_wide(wide[i]));
    }
    ::LocalFree(wide);
    return arguments;
}

} // namespace Cli
