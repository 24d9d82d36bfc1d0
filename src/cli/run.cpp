// SPDX-License-Identifier: Apache-2.0
#include "cli/run.hpp"

#include "cli/arguments.hpp"
#include "cli/commands.hpp"
#include "cli/help_text.hpp"

#include <exception>
#include <ostream>

namespace Cli {

int run(const std::vector<std::string>& arguments, const Environment& environment)
{
    const ParsedArguments parsed = parse_arguments(arguments);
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
        environment.err << "zembrill-cli: " << error.what() << "\n";
    }
    return code(ExitStatus::ended_early);
}

} // namespace Cli
