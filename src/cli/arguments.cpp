// SPDX-License-Identifier: Apache-2.0
#include "cli/arguments.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

namespace Cli {
namespace {

std::optional<Operation> operation_named(std::string_view name)
{
    for (const Operation operation :
         {Operation::mirror, Operation::count, Operation::check, Operation::versions, Operation::log}) {
        if (name == operation_name(operation)) {
            return operation;
        }
    }
    return std::nullopt;
}

// What the line asks for, before the rules that tie its parts together.
struct Words {
    bool help = false;
    bool version = false;
    std::vector<std::string> positional; // the command, then the paths
    std::string unknown_option;
    bool dry_run = false;
    bool json = false;
    bool quiet = false;
    std::optional<std::string> versions;
    std::optional<std::string> keep_days;
    std::optional<std::string> max_delete;
    std::optional<std::string> last; // -n N
    bool no_mass_guard = false;
    bool no_moves = false;
    std::optional<std::string> compare;
    std::vector<std::string> exclude;
    std::optional<std::string> exclude_from;
    std::string without_value; // an option that needs a value, given none
};

Words sort_words(const std::vector<std::string>& arguments)
{
    Words words;
    bool options_ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!options_ended && (argument == "--versions" || argument == "--keep-days" || argument == "--max-delete" ||
                               argument == "-n")) {
            if (i + 1 >= arguments.size()) {
                words.without_value = argument;
                continue;
            }
            std::optional<std::string>& value = argument == "--versions"    ? words.versions
                                                : argument == "--keep-days" ? words.keep_days
                                                : argument == "-n"          ? words.last
                                                                            : words.max_delete;
            value = arguments[++i];
            continue;
        }
        if (!options_ended && (argument == "--exclude" || argument == "--exclude-from")) {
            if (i + 1 >= arguments.size()) {
                words.without_value = argument;
                continue;
            }
            if (argument == "--exclude") {
                words.exclude.push_back(arguments[++i]);
            } else {
                words.exclude_from = arguments[++i];
            }
            continue;
        }
        if (!options_ended && argument == "--compare") {
            if (i + 1 >= arguments.size()) {
                words.without_value = argument;
                continue;
            }
            words.compare = arguments[++i];
            continue;
        }
        if (options_ended || argument.size() < 2 || argument[0] != '-') {
            words.positional.push_back(argument);
        } else if (argument == "--") {
            options_ended = true;
        } else if (argument == "--help" || argument == "-h") {
            words.help = true;
        } else if (argument == "--version") {
            words.version = true;
        } else if (argument == "--dry-run") {
            words.dry_run = true;
        } else if (argument == "--json") {
            words.json = true;
        } else if (argument == "--quiet") {
            words.quiet = true;
        } else if (argument == "--no-mass-guard") {
            words.no_mass_guard = true;
        } else if (argument == "--no-moves") {
            words.no_moves = true;
        } else if (words.unknown_option.empty()) {
            words.unknown_option = argument;
        }
    }
    return words;
}

// A whole number of days, 1 or more.
std::optional<int> days_in(const std::string& text)
{
    int days = 0;
    // from_chars takes no leading space or plus sign and stops at the first character that is not
    // a digit. Comparing the end refuses "7d", which would otherwise read as 7, and a number too
    // large for an int comes back as an error. "-5" does parse, and falls to the range test.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), days);
    if (error != std::errc() || end != text.data() + text.size() || days < 1 || days > 36500) {
        return std::nullopt;
    }
    return days;
}

// A whole number, 0 or more (`least` at the least).
std::optional<std::int64_t> count_in(const std::string& text, std::int64_t least = 0)
{
    std::int64_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || end != text.data() + text.size() || count < least) {
        return std::nullopt;
    }
    return count;
}

// What ties the guard's options and -n to their commands.
std::string check_guard_options(const Words& words, Operation operation)
{
    if (words.without_value == "--max-delete" || words.without_value == "-n") {
        return words.without_value + " needs a number";
    }
    if ((words.max_delete || words.no_mass_guard) && operation != Operation::mirror) {
        return std::string(words.max_delete ? "--max-delete" : "--no-mass-guard") + " applies to mirror only";
    }
    if (words.no_moves && operation != Operation::mirror) {
        return "--no-moves applies to mirror only";
    }
    if (words.last && operation != Operation::log) {
        return "-n applies to log only";
    }
    if (words.max_delete && !count_in(*words.max_delete)) {
        return "--max-delete needs a whole number of files, 0 or more, not '" + *words.max_delete + "'";
    }
    if (words.last && !count_in(*words.last, 1)) {
        return "-n needs a whole number of runs, 1 or more, not '" + *words.last + "'";
    }
    return {};
}

// The versions command names one folder: a right root holding
// .zembrill-versions, or a versions folder itself.
std::string check_versions_path(const std::vector<std::string>& positional)
{
    // The count includes the command, so exactly 2 means one folder.
    if (positional.size() < 2) {
        return "versions needs RIGHT_ROOT_OR_DIR";
    }
    if (positional.size() > 2) {
        return "unexpected argument '" + positional[2] + "' after RIGHT_ROOT_OR_DIR";
    }
    return positional[1].empty() ? "RIGHT_ROOT_OR_DIR is empty" : "";
}

std::optional<Comparison> comparison_named(std::string_view name)
{
    for (const Comparison comparison : {Comparison::size, Comparison::time, Comparison::contents}) {
        if (name == comparison_name(comparison)) {
            return comparison;
        }
    }
    return std::nullopt;
}

// What --compare may name, and for which commands.
std::string check_compare_option(const Words& words, Operation operation)
{
    if (!words.compare) {
        return {};
    }
    if (operation == Operation::versions) {
        return "--compare applies to mirror, count and check only";
    }
    const std::optional<Comparison> comparison = comparison_named(*words.compare);
    if (!comparison) {
        return "--compare takes size or time" + std::string(operation == Operation::check ? " or contents" : "") +
               ", not '" + *words.compare + "'";
    }
    if (*comparison == Comparison::contents && operation != Operation::check) {
        return "--compare contents applies to check only";
    }
    return {};
}

// What ties --versions and --keep-days to the mirror and to each other.
std::string check_versions_options(const Words& words, Operation operation)
{
    if (words.without_value == "--compare") {
        return "--compare needs size or time";
    }
    if (words.without_value == "--exclude") {
        return "--exclude needs a pattern";
    }
    if (words.without_value == "--exclude-from") {
        return "--exclude-from needs a file";
    }
    if (!words.without_value.empty()) {
        return words.without_value + (words.without_value == "--versions" ? " needs a folder" : " needs a number of days");
    }
    if (words.versions && operation != Operation::mirror) {
        return "--versions applies to mirror only";
    }
    if (words.keep_days && !words.versions) {
        return "--keep-days applies with --versions only";
    }
    if (words.versions && words.versions->empty()) {
        return "--versions needs a folder";
    }
    if (words.keep_days && !days_in(*words.keep_days)) {
        return "--keep-days needs a whole number of days, 1 or more, not '" + *words.keep_days + "'";
    }
    return {};
}

std::string check_log_line(const std::vector<std::string>& positional)
{
    return positional.size() > 1 ? "unexpected argument '" + positional[1] + "' after log" : "";
}

std::string check_paths(const std::vector<std::string>& positional, const std::string& command)
{
    if (positional.size() < 3) {
        // The caller has already refused an empty list, so a size of 1 means the command alone and
        // 2 means that only RIGHT is lacking.
        return command + " needs " + (positional.size() == 1 ? "LEFT and RIGHT" : "RIGHT after LEFT");
    }
    if (positional.size() > 3) {
        return "unexpected argument '" + positional[3] + "' after RIGHT";
    }
    if (positional[1].empty()) {
        return "LEFT is empty";
    }
    if (positional[2].empty()) {
        return "RIGHT is empty";
    }
    return {};
}

} // namespace

const char* operation_name(Operation operation)
{
    switch (operation) {
    case Operation::mirror:
        return "mirror";
    case Operation::count:
        return "count";
    case Operation::check:
        return "check";
    case Operation::versions:
        return "versions";
    case Operation::log:
        return "log";
    }
    return "";
}

const char* comparison_name(Comparison comparison)
{
    switch (comparison) {
    case Comparison::size:
        return "size";
    case Comparison::time:
        return "time";
    case Comparison::contents:
        return "contents";
    }
    return "";
}

ParsedArguments parse_arguments(const std::vector<std::string>& arguments)
{
    ParsedArguments parsed;
    Invocation& call = parsed.invocation;
    const Words words = sort_words(arguments);
    if (words.help || words.version) {
        call.request = words.help ? Request::help : Request::version;
        return parsed;
    }
    if (!words.unknown_option.empty()) {
        parsed.error = "unknown option '" + words.unknown_option + "'";
        return parsed;
    }
    if (words.positional.empty()) {
        parsed.error = "no command given (mirror, count, check, versions or log)";
        return parsed;
    }
    const std::optional<Operation> operation = operation_named(words.positional[0]);
    if (!operation) {
        parsed.error = "unknown command '" + words.positional[0] + "' (mirror, count, check, versions or log)";
        return parsed;
    }
    call.operation = *operation;
    parsed.error = *operation == Operation::versions ? check_versions_path(words.positional)
                   : *operation == Operation::log    ? check_log_line(words.positional)
                                                     : check_paths(words.positional, words.positional[0]);
    if (parsed.error.empty()) {
        parsed.error = check_guard_options(words, *operation);
    }
    if (parsed.error.empty()) {
        parsed.error = check_versions_options(words, *operation);
    }
    if (parsed.error.empty()) {
        parsed.error = check_compare_option(words, *operation);
    }
    if (parsed.error.empty() && (!words.exclude.empty() || words.exclude_from) && *operation != Operation::check &&
        *operation != Operation::count && *operation != Operation::mirror) {
        parsed.error = std::string(words.exclude.empty() ? "--exclude-from" : "--exclude") +
                       " applies to mirror, count and check only";
    }
    if (parsed.error.empty() && *operation != Operation::mirror && (words.dry_run || words.quiet)) {
        parsed.error = std::string(words.dry_run ? "--dry-run" : "--quiet") + " applies to mirror only";
    }
    if (!parsed.error.empty()) {
        return parsed;
    }
    call.max_delete = words.max_delete ? count_in(*words.max_delete) : std::nullopt;
    call.mass_guard = !words.no_mass_guard;
    call.moves = !words.no_moves;
    call.log_runs = words.last ? static_cast<int>(std::min<std::int64_t>(*count_in(*words.last, 1), 1000000)) : 10;
    call.dry_run = words.dry_run;
    call.json = words.json;
    call.quiet = words.quiet;
    if (*operation == Operation::log) {
        return parsed;
    }
    call.left = words.positional[1];
    if (*operation == Operation::versions) {
        call.right = call.left; // the one folder named
    } else {
        call.right = words.positional[2];
    }
    call.versions = words.versions.value_or("");
    call.keep_days = words.keep_days ? *days_in(*words.keep_days) : 30;
    call.compare = words.compare ? *comparison_named(*words.compare) : Comparison::size;
    call.exclude = words.exclude;
    call.exclude_from = words.exclude_from.value_or("");
    return parsed;
}

} // namespace Cli
