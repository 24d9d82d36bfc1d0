// SPDX-License-Identifier: Apache-2.0
// zembrill-bench check|count|mirror LEFT RIGHT [--panel null|window]
//
// Runs one operation of the engine on two trees and prints one JSON line:
// the operation, its wall-clock seconds, the process's peak resident memory
// and the operation's own figures. Exits with 1 when a path is unusable or
// the operation fails, with 2 on a usage error; the reason goes to standard
// error.

#include "null_panel.hpp"
#include "operations.hpp"
#include "window_panel.hpp"
#include "words/failure_text.hpp"

#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// Reads the command line, refuses paths the operation cannot use, then hands a timed job to a
// status panel. The job is a closure that leaves its figures and seconds in main's locals, so the
// same code runs under the silent panel on this thread or under the window's panel on a worker.
// Results are printed only once the panel has returned and no failure was reported.
struct Arguments {
    bench::Operation operation = bench::Operation::check;
    std::string left;
    std::string right;
    bool window_panel = false;
};

constexpr const char* usage = "usage: zembrill-bench check|count|mirror LEFT RIGHT [--panel null|window]\n";

// The operation is taken from argv[1], so the loop starts at 2, and paths and --panel may then
// come in either order. A closing --panel without a value counts as a path: "check a b --panel"
// gives three paths and is refused.
bool parse(int argc, char** argv, Arguments& arguments)
{
    std::vector<std::string> paths;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--panel" && i + 1 < argc) {
            const std::string kind = argv[++i];
            if (kind != "null" && kind != "window") {
                return false;
            }
            arguments.window_panel = kind == "window";
        } else {
            paths.push_back(argument);
        }
    }
    // With no words given argv[1] is null, and a string_view must not be built from it.
    const auto operation = argc > 1 ? bench::parse_operation(argv[1]) : std::nullopt;
    if (!operation || paths.size() != 2) {
        return false;
    }
    arguments.operation = *operation;
    arguments.left = paths[0];
    arguments.right = paths[1];
    return true;
}

// The figure is the high-water mark of the whole process so far, start-up and panel included, not
// of the operation alone.
long peak_rss_kib()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss; // kibibytes on Linux
}

void print_json(const Arguments& arguments, double seconds, const bench::Figures& figures)
{
    char timing[64];
    std::snprintf(timing, sizeof timing, "%.6f", seconds);
    std::string line = std::string("{\"operation\": \"") + bench::operation_name(arguments.operation) +
                       "\", \"seconds\": " + timing + ", \"peak_rss_kib\": " + std::to_string(peak_rss_kib());
    // Each value goes in as it stands, so it must already be JSON: 12 or true come out bare, and a
    // text would have to bring its own quotes.
    for (const auto& [name, value] : figures.fields) {
        line += ", \"" + name + "\": " + value;
    }
    std::cout << line << "}" << std::endl;
}

} // namespace

int main(int argc, char** argv)
{
    Arguments arguments;
    if (!parse(argc, argv, arguments)) {
        std::cerr << usage;
        return 2;
    }
    if (const std::string problem = bench::unusable_paths(arguments.operation, arguments.left, arguments.right);
        !problem.empty()) {
        std::cerr << "zembrill-bench: " << problem << "\n";
        return 1;
    }
    bench::Figures figures;
    double seconds = 0;
    const bench::PanelJob job = [&](FileSync::StatusPanel& panel) {
        const auto start = std::chrono::steady_clock::now();
        figures = bench::run_operation(arguments.operation, arguments.left, arguments.right, panel);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    try {
        if (arguments.window_panel) {
            std::string error;
            if (!bench::run_with_window_panel(argc, argv, job, error)) {
                std::cerr << "zembrill-bench: " << error << "\n";
                return 1;
            }
        } else {
            bench::NullPanel panel;
            job(panel);
        }
    } catch (const std::exception& error) {
        std::cerr << "zembrill-bench: " << FileUtils::describe(error) << "\n";
        return 1;
    }
    if (!figures.failure.empty()) {
        std::cerr << "zembrill-bench: " << figures.failure << "\n";
        return 1;
    }
    print_json(arguments, seconds, figures);
    return 0;
}
