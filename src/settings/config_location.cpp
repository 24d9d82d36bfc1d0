// SPDX-License-Identifier: Apache-2.0
#include "settings/config_location.hpp"

#include "core/path_text.hpp"

namespace FileUtils {

namespace {

// Works out the settings folder and file from the environment, taking the first of USERPROFILE,
// XDG_CONFIG_HOME and HOME that is set and non-empty. The lookups go through a reader passed in by
// the caller. process_config_location applies the same rules with environment_variable as that
// reader.
std::string join_all(std::string path, std::initializer_list<const char*> parts, PathStyle style)
{
    for (const char* part : parts) {
        path = join_path(path, part, style);
    }
    return path;
}

} // namespace

ConfigLocation config_location(const EnvironmentReader& read_environment)
{
    std::string dir;
    if (const auto profile = read_environment("USERPROFILE"); profile && !profile->empty()) {
        // The profile folder layout is Windows's, so are its separators.
        dir = join_all(*profile, {"AppData", "LocalLow", "Quorvath", "Zembrill"}, native_style);
    } else if (const auto xdg = read_environment("XDG_CONFIG_HOME"); xdg && !xdg->empty()) {
        dir = join_all(*xdg, {"Quorvath", "Zembrill"}, native_style);
    } else {
        // With HOME unset or empty the base becomes ".", so the folder is relative to the current
        // directory.
        const std::string home = read_environment("HOME").value_or("");
        dir = join_all(home.empty() ? std::string(".") : home, {".config", "Quorvath", "Zembrill"}, native_style);
    }
    return {dir, join_path(dir, "directories.json", native_style)};
}

ConfigLocation process_config_location()
{
    return config_location(environment_variable);
}

} // namespace FileUtils
