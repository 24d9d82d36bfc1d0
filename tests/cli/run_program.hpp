// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

namespace zembrill_test {

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a program with these arguments (UTF-8; on Windows passed on a
// UTF-16 command line, quoted as the C runtime reads it back) and gives
// back its exit status and what it wrote on each stream. Neither stream is
// a terminal.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& arguments);

} // namespace zembrill_test
