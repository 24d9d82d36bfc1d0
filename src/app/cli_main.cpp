// SPDX-License-Identifier: Apache-2.0
#include "cli/interrupt.hpp"
#include "cli/native_arguments.hpp"
#include "cli/run.hpp"
#include "cli/terminal.hpp"
#include "settings/config_location.hpp"

#include <iostream>
#include <stop_token>

int main(int argc, char* argv[])
{
    const Cli::ConsoleOutput console;
    std::stop_source stop;
    std::stop_source stop_now;
    const Cli::InterruptWatch interrupts(stop, stop_now);
    const Cli::TerminalInfo terminal = Cli::standard_error_terminal();
    Cli::Environment environment{std::cout,      std::cerr,        terminal.is_terminal,
                                 terminal.width, stop.get_token(), stop_now.get_token()};
    environment.config = FileUtils::process_config_location();
    return Cli::run(Cli::native_arguments(argc, argv), environment);
}
