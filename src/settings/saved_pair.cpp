// SPDX-License-Identifier: Apache-2.0
#include "settings/saved_pair.hpp"

#include "core/fs_error.hpp"
#include "core/utf8_path.hpp"
#include "settings/config_location.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace FileUtils {
namespace {

// JSON's ASCII escaping: \" \\ \n \r \t \b \f, \u00XX (lower-case) for every
// other character outside printable ASCII, DEL included, and surrogate pairs
// beyond the Basic Multilingual Plane. The forward slash stays as it is.
std::string json_string(const std::string& value)
{
    return nlohmann::json(value).dump(-1, ' ', true);
}

// A missing or null member is simply absent. `valid` is only ever lowered, so one flag can gather
// the outcome of several calls.
std::optional<std::string> string_member(const nlohmann::json& object, const char* name, bool& valid)
{
    const auto found = object.find(name);
    if (found == object.end() || found->is_null()) {
        return std::nullopt;
    }
    if (!found->is_string()) {
        valid = false;
        return std::nullopt;
    }
    return found->get<std::string>();
}

// `, "exclude": ["*.tmp", "node_modules/"]`, or nothing without patterns.
std::string exclude_member(const std::vector<std::string>& patterns)
{
    if (patterns.empty()) {
        return "";
    }
    std::string member = ", \"exclude\": [";
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        member += (i == 0 ? "" : ", ") + json_string(patterns[i]);
    }
    return member + "]";
}

void add_problem(SavedPair& pair, const std::string& problem)
{
    pair.problem = pair.problem.empty() ? problem : pair.problem + "; " + problem;
}

} // namespace

std::string settings_text(const std::string& left_path, const std::string& right_path, const WindowChoices& choices)
{
    return "{\"left_path\": " + json_string(left_path) + ", \"right_path\": " + json_string(right_path) +
           (choices.keep_versions ? ", \"keep_versions\": true" : "") +
           (choices.ask_mass_change ? "" : ", \"ask_mass_change\": false") +
           (choices.compare == Compare::time ? ", \"compare\": \"time\"" : "") +
           (choices.exclude.empty() && !choices.exclude_unread.empty() ? ", \"exclude\": " + choices.exclude_unread
                                                                     : exclude_member(choices.exclude)) +
           (choices.moves ? "" : ", \"moves\": false") + "}";
}

SavedPair parse_settings(const std::string& text)
{
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        return {};
    }
    bool valid = true;
    SavedPair pair;
    pair.left = string_member(document, "left_path", valid);
    pair.right = string_member(document, "right_path", valid);
    if (!valid) {
        return {};
    }
    if (const auto keep = document.find("keep_versions"); keep != document.end() && !keep->is_null()) {
        if (keep->is_boolean()) {
            pair.keep_versions = keep->get<bool>();
        } else {
            pair.problem = "The setting keep_versions is neither true nor false (" + keep->dump() +
                           "): versions are not kept";
        }
    }
    if (const auto ask = document.find("ask_mass_change"); ask != document.end() && !ask->is_null()) {
        if (ask->is_boolean()) {
            pair.ask_mass_change = ask->get<bool>();
        } else if (pair.problem.empty()) {
            pair.problem = "The setting ask_mass_change is neither true nor false (" + ask->dump() +
                           "): the window asks before a run that would change most of the copy";
        }
    }
    if (const auto moves = document.find("moves"); moves != document.end() && !moves->is_null()) {
        if (moves->is_boolean()) {
            pair.moves = moves->get<bool>();
        } else {
            add_problem(pair, "The setting moves is neither true nor false (" + moves->dump() +
                                  "): what the left holds elsewhere is moved on the copy");
        }
    }
    if (const auto compare = document.find("compare"); compare != document.end() && !compare->is_null()) {
        // The window compares sizes, or sizes and times: contents are the check's alone.
        const std::optional<Compare> named =
            compare->is_string() ? compare_named(compare->get<std::string>()) : std::nullopt;
        if (named && *named != Compare::contents) {
            pair.compare = *named;
        } else {
            add_problem(pair, "The setting compare is neither \"size\" nor \"time\" (" + compare->dump() +
                                  "): sizes alone are compared");
        }
    }
    if (const auto exclude = document.find("exclude"); exclude != document.end() && !exclude->is_null()) {
        const bool strings = exclude->is_array() && std::all_of(exclude->begin(), exclude->end(),
                                                                [](const nlohmann::json& line) { return line.is_string(); });
        if (strings) {
            pair.exclude = exclude->get<std::vector<std::string>>();
        } else {
            pair.exclude_unread = exclude->dump(-1, ' ', true);
            add_problem(pair, "The setting exclude is not a list of patterns (" + exclude->dump() +
                                  "): nothing is mirrored until the patterns are set again with \"Exclusions…\"");
        }
    }
    return pair;
}

void save_directories(const ConfigLocation& where, const std::string& left_path, const std::string& right_path,
                      const WindowChoices& choices)
{
    const std::string text = settings_text(left_path, right_path, choices);
    std::error_code error;
    std::filesystem::create_directories(to_path(where.dir), error);
    if (error) {
        throw FsError(error, where.dir);
    }
    const std::string temporary = where.file + ".tmp";
    {
        std::ofstream out(to_path(temporary), std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) {
            const std::error_code write_error(errno ? errno : EIO, std::generic_category());
            std::filesystem::remove(to_path(temporary), error);
            throw FsError(write_error, temporary);
        }
    }
    std::filesystem::rename(to_path(temporary), to_path(where.file), error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(to_path(temporary), ignored);
        throw FsError(error, temporary, where.file);
    }
}

SavedPair load_directories(const ConfigLocation& where)
{
    std::ifstream in(to_path(where.file), std::ios::binary);
    if (!in) {
        return {};
    }
    // An empty file leaves this text empty, which parse_settings turns into an empty pair.
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        return {};
    }
    return parse_settings(text.str());
}

} // namespace FileUtils
