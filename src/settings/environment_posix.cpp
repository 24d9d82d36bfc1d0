// SPDX-License-Identifier: Apache-2.0
#include "settings/config_location.hpp"

#include <cstdlib>

namespace FileUtils {

// Copies getenv's result into an owned string; a variable set but empty gives "", not nullopt.
std::optional<std::string> environment_variable(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

} // namespace FileUtils
