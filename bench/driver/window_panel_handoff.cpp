// SPDX-License-Identifier: Apache-2.0
#include "window_panel.hpp"

#include <filesystem>
#include <unistd.h>

namespace bench {

// The window's panel lives in a sibling executable, zembrill-bench-window,
// built only with the window: the toolkit's libraries alone would add
// megabytes and milliseconds to every measurement of this one. The sibling
// takes over the process with the same arguments.
bool run_with_window_panel(int, char** argv, const PanelJob&, std::string& error)
{
    std::error_code ignored;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ignored);
    if (!self.empty()) {
        const std::string sibling = (self.parent_path() / "zembrill-bench-window").string();
        ::execv(sibling.c_str(), argv); // returns only when there is no sibling
    }
    error = "window panel not built";
    return false;
}

} // namespace bench
