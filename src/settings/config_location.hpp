// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace FileUtils {

using EnvironmentReader = std::function<std::optional<std::string>(const std::string&)>;

// Where the saved pair of roots lives: a value the program finds once at
// start-up and hands to whatever reads or writes the settings file.
struct ConfigLocation {
    std::string dir;  // made when missing, before the file is written
    std::string file; // the settings file itself
};

// %USERPROFILE%\AppData\LocalLow\Quorvath\Zembrill\directories.json; without
// USERPROFILE (Linux), $XDG_CONFIG_HOME/Quorvath/Zembrill, else
// $HOME/.config/Quorvath/Zembrill.
ConfigLocation config_location(const EnvironmentReader& read_environment);

// The process environment, read as UTF-8.
std::optional<std::string> environment_variable(const std::string& name);

// The location read from the process environment.
ConfigLocation process_config_location();

} // namespace FileUtils
