// SPDX-License-Identifier: Apache-2.0
#include "core/wide_text.hpp"
#include "settings/config_location.hpp"

#include <cstdlib>

namespace FileUtils {

// Read as UTF-16 and carried as UTF-8: a profile folder named "Zoé" stays
// itself whatever the code page.
std::optional<std::string> environment_variable(const std::string& name)
{
    const wchar_t* value = ::_wgetenv(to_wide(name).c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return from_wide(value);
}

} // namespace FileUtils
