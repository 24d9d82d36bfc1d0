// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Cli {

enum class Operation { mirror, count, check, versions, log };
enum class Request { run, help, version };
// What makes a right-hand file the copy of a left one: its size (the
// default), its size and modification time, or (check only) its bytes.
enum class Comparison { size, time, contents };

// One command line, read.
struct Invocation {
    Request request = Request::run;
    Operation operation = Operation::mirror;
    std::string left;
    std::string right;
    bool dry_run = false; // mirror only
    bool json = false;
    bool quiet = false;   // mirror only
    std::string versions; // mirror only: where what is replaced or deleted is kept; empty: nowhere
    int keep_days = 30;   // mirror only: how long run folders stay in `versions`
    // mirror only: the most files a run may delete or replace (then the
    // mass-change guard asks nothing); none: the guard judges
    std::optional<std::int64_t> max_delete;
    bool mass_guard = true; // mirror only: --no-mass-guard turns it off for the run
    bool moves = true;      // mirror only: --no-moves copies and deletes what it would move
    int log_runs = 10;      // log only: how many of the last runs are shown
    Comparison compare = Comparison::size; // mirror, count and check
    std::vector<std::string> exclude;      // check and count so far: patterns of what is left out
    std::string exclude_from;              // check and count so far: a file of such patterns, one a line
};

struct ParsedArguments {
    Invocation invocation;
    std::string error; // one line naming what is wrong; empty when the line can run
};

// The arguments after the program's name. Options may come anywhere after
// the program's name; "--" makes everything after it a path, so a folder
// named "-x" can be given. --help and --version win over everything else.
ParsedArguments parse_arguments(const std::vector<std::string>& arguments);

const char* operation_name(Operation operation);
// "size", "time", "contents": as --compare and the JSON spell it.
const char* comparison_name(Comparison comparison);

} // namespace Cli
