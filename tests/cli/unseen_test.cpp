// SPDX-License-Identifier: Apache-2.0
// What the count and the check could not see, as a script sees it: a folder
// that another user cannot list, or whose entries cannot be asked about, is
// named on standard error; a root that cannot be seen ends with status 2.
#include "cli_fixture.hpp"
#include "run_program.hpp"
#include "support/other_user.hpp"

#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

namespace zembrill_test {
namespace {

struct Case {
    const char* name;
    const char* command;
    const char* locked; // below the test's folder
    mode_t mode;        // 0: nothing seen in it; 0444: listed, its entries not asked about
    int status;
    const char* out; // what standard output holds
    const char* err; // what standard error holds, {root} for the test's folder
};

std::ostream& operator<<(std::ostream& stream, const Case& c)
{
    return stream << c.name;
}

const Case cases[] = {
    {"CheckLeftFolderUnlisted", "check", "left/sub", 0, 1, "different\n", "Not compared: {root}/left/sub"},
    {"CheckLeftEntriesUnasked", "check", "left/sub", 0444, 1, "different\n", "Not compared: {root}/left/sub/b.bin"},
    {"CheckRightFolderUnlisted", "check", "same/sub", 0, 1, "different\n", "Not compared: {root}/same/sub"},
    {"CheckLeftRootUnlisted", "check", "left", 0, 2, "", "zembrill-cli: [Errno 13]"},
    {"CountLeftFolderUnlisted", "count", "left/sub", 0, 1, "on one side only",
     "Not counted: {root}/left/sub ("},
    {"CountRightFolderUnlisted", "count", "same/sub", 0, 1, "on one side only",
     "Not counted: {root}/same/sub ("},
    {"CountLeftRootUnlisted", "count", "left", 0, 2, "on one side only", "Not counted: {root}/left ("},
};

class Unseen : public CliTest, public ::testing::WithParamInterface<Case> {};

TEST_P(Unseen, IsNamedAndSetsTheStatus)
{
    const Case& c = GetParam();
    const std::string locked = path(c.locked);
    const std::string said = as_other_user(root_, [&] {
        ::chmod(locked.c_str(), c.mode);
        const ProgramRun run = run_program(ZEMBRILL_CLI, {c.command, path("left"), path("same")});
        ::chmod(locked.c_str(), 0755);
        return std::to_string(run.status) + "\n" + run.out + "\x1f" + run.err;
    });
    const std::string status = said.substr(0, said.find('\n'));
    const std::string out = said.substr(said.find('\n') + 1, said.find('\x1f') - said.find('\n') - 1);
    const std::string err = said.substr(said.find('\x1f') + 1);
    EXPECT_EQ(status, std::to_string(c.status)) << err;
    EXPECT_NE(out.find(c.out), std::string::npos) << out;
    EXPECT_NE(err.find(expand(c.err)), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(Cli, Unseen, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The versions a mirror keeps in RIGHT are no part of the copy, whether or
// not LEFT is there.
TEST_F(CliTest, CountLeavesOutTheVersionsWhenLeftIsMissing)
{
    build("right", {{".zembrill-versions/", 0}, {".zembrill-versions/run/", 0}, {".zembrill-versions/run/x", 4},
                    {"y.txt", 2}});
    const ProgramRun run = run_program(ZEMBRILL_CLI, {"count", path("missing"), path("right")});
    EXPECT_EQ(run.status, 2) << run.err;
    // The item and y.txt: nothing of the versions.
    EXPECT_NE(run.out.find("2 entries on one side only (2.0o)"), std::string::npos) << run.out;
}

} // namespace
} // namespace zembrill_test
