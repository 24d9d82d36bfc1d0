// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace FileUtils {

// Where the saved pair of roots lives. Fixed once at start-up by
// fix_config_location(); tests point both at a temporary folder.
extern std::string CONFIG_DIR;
extern std::string CONFIG_FILE;

using EnvironmentReader = std::function<std::optional<std::string>(const std::string&)>;

struct ConfigLocation {
    std::string dir;
    std::string file;
};

// %USERPROFILE%\AppData\LocalLow\Quorvath\Zembrill\directories.json; without
// USERPROFILE (Linux), $XDG_CONFIG_HOME/Quorvath/Zembrill, else
// $HOME/.config/Quorvath/Zembrill.
ConfigLocation config_location(const EnvironmentReader& read_environment);

// The process environment, read as UTF-8.
std::optional<std::string> environment_variable(const std::string& name);

// Sets CONFIG_DIR and CONFIG_FILE from the process environment.
void fix_config_location();

} // namespace FileUtils
