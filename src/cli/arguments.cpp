// SPDX-License-Identifier: Apache-2.0
#include "cli/arguments.hpp"

#include <optional>

namespace Cli {
namespace {

std::optional<Operation> operation_named(std::string_view name)
{
    for (const Operation operation : {Operation::mirror, Operation::count, Operation::check}) {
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
};

Words sort_words(const std::vector<std::string>& arguments)
{
    Words words;
    bool options_ended = false;
    for (const std::string& argument : arguments) {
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
        } else if (words.unknown_option.empty()) {
            words.unknown_option = argument;
        }
    }
    return words;
}

std::string check_paths(const std::vector<std::string>& positional, const std::string& command)
{
    if (positional.size() < 3) {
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
        parsed.error = "no command given (mirror, count or check)";
        return parsed;
    }
    const std::optional<Operation> operation = operation_named(words.positional[0]);
    if (!operation) {
        parsed.error = "unknown command '" + words.positional[0] + "' (mirror, count or check)";
        return parsed;
    }
    call.operation = *operation;
    parsed.error = check_paths(words.positional, words.positional[0]);
    if (parsed.error.empty() && *operation != Operation::mirror && (words.dry_run || words.quiet)) {
        parsed.error = std::string(words.dry_run ? "--dry-run" : "--quiet") + " applies to mirror only";
    }
    if (!parsed.error.empty()) {
        return parsed;
    }
    call.left = words.positional[1];
    call.right = words.positional[2];
    call.dry_run = words.dry_run;
    call.json = words.json;
    call.quiet = words.quiet;
    return parsed;
}

} // namespace Cli
