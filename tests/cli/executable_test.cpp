// SPDX-License-Identifier: Apache-2.0
// The built program itself: its entry point, what goes to which stream, and
// the exit status a script or a scheduled task sees.
#include "cli_fixture.hpp"
#include "run_program.hpp"
#include "unreadable_file.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zembrill_test {
namespace {

class Executable : public CliTest {
protected:
    ProgramRun start(const std::vector<std::string>& arguments) const
    {
        std::vector<std::string> expanded;
        for (const std::string& argument : arguments) {
            expanded.push_back(expand(argument));
        }
        return run_program(ZEMBRILL_CLI, expanded);
    }
};

TEST_F(Executable, ExitStatusAndStreams)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string out; // exactly
        std::string err; // the start of it
    };
    const Case cases[] = {
        {{"--version"}, 0, std::string("zembrill-cli ") + ZEMBRILL_VERSION + "\n", ""},
        {{"mirror", "{left}"}, 64, "", "zembrill-cli: mirror needs RIGHT after LEFT; try zembrill-cli --help\n"},
        {{"check", "{left}", "{same}"}, 0, "same\n", ""},
        {{"check", "{left}", "{drifted}"}, 1, "different\n", ""},
        {{"mirror", "{missing}", "{drifted}"}, 2, "", "zembrill-cli: refused: LEFT not found: "},
    };
    for (const Case& c : cases) {
        const ProgramRun result = start(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments[0] << ": " << result.err;
        EXPECT_EQ(result.out, c.out) << c.arguments[0];
        EXPECT_EQ(result.err.substr(0, c.err.size()), c.err) << c.arguments[0];
        EXPECT_EQ(c.err.empty(), result.err.empty()) << c.arguments[0] << ": " << result.err;
    }
}

// The JSON object alone on standard output, "Skipped:" lines on standard
// error, and no progress line: standard error is a file here.
TEST_F(Executable, ResultsAndSkippedLinesGoApart)
{
    const auto hold = make_unreadable_file(path("left/sub/locked.bin"));
    const ProgramRun result = start({"mirror", "{left}", "{drifted}", "--json"});
    EXPECT_EQ(result.status, 1) << result.err;
    const nlohmann::json object = nlohmann::json::parse(result.out);
    EXPECT_EQ(object.at("files_skipped"), 1);
    EXPECT_EQ(object.at("files_copied"), 2);
    EXPECT_EQ(object.at("entries_deleted"), 1);
    EXPECT_EQ(result.err.rfind("Skipped: ", 0), 0U) << result.err;
    EXPECT_NE(result.err.find("locked.bin ([Errno "), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.err.find('\r'), std::string::npos);
    EXPECT_EQ(read_file("drifted/a.txt").size(), 5U);
}

} // namespace
} // namespace zembrill_test
