// SPDX-License-Identifier: Apache-2.0
#include "cli/run.hpp"

#include "cli/arguments.hpp"
#include "cli/commands.hpp"
#include "cli/help_text.hpp"

#include "core/exclude_patterns.hpp"
#include "core/utf8_path.hpp"
#include "words/failure_text.hpp"

#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <ostream>
#include <sstream>

namespace Cli {
namespace {

// The patterns of --exclude-from, added to those of --exclude; a file that
// cannot be read is the command line's fault, named with the system's words.
std::string read_pattern_file(Invocation& call)
{
    if (call.exclude_from.empty()) {
        return {};
    }
    std::ifstream in(FileUtils::to_path(call.exclude_from), std::ios::binary);
    if (!in) {
        return "--exclude-from cannot read " + call.exclude_from + " (" + std::strerror(errno) + ")";
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        return "--exclude-from cannot read " + call.exclude_from;
    }
    for (std::string& line : FileUtils::pattern_lines(text.str())) {
        call.exclude.push_back(std::move(line));
    }
    return {};
}

} // namespace

int run(const std::vector<std::string>& arguments, const Environment& environment)
{
    ParsedArguments parsed = parse_arguments(arguments);
    if (parsed.error.empty() && parsed.invocation.request == Request::run) {
        parsed.error = read_pattern_file(parsed.invocation);
    }
    if (!parsed.error.empty()) {
        environment.err << "zembrill-cli: " << parsed.error << "; try zembrill-cli --help\n";
        return code(ExitStatus::usage);
    }
    const Invocation& call = parsed.invocation;
    if (call.request == Request::help) {
        environment.out << help_text();
        return code(ExitStatus::done);
    }
    if (call.request == Request::version) {
        environment.out << version_text();
        return code(ExitStatus::done);
    }
    try {
        switch (call.operation) {
        case Operation::mirror:
            return code(run_mirror(call, environment));
        case Operation::count:
            return code(run_count(call, environment));
        case Operation::check:
            return code(run_check(call, environment));
        case Operation::versions:
            return code(run_versions(call, environment));
        case Operation::log:
            return code(run_log(call, environment));
        }
    } catch (const std::exception& error) {
        environment.err << "zembrill-cli: " << FileUtils::describe(error) << "\n";
    }
    return code(ExitStatus::ended_early);
}

} // namespace Cli
