// SPDX-License-Identifier: Apache-2.0
// What only a Windows build can show: names outside the ANSI code page on
// the command line, read as UTF-16 and carried through as UTF-8.
#include "cli_fixture.hpp"
#include "run_program.hpp"
#include "support/wine_host.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zembrill_test {
namespace {

const std::string accented = "\xC3\x89t\xC3\xA9";      // Été
const std::string emoji = "\xF0\x9F\x98\x80";           // U+1F600, a surrogate pair in UTF-16
const std::string item = accented + " " + emoji;       // "Été 😀"
const std::string cafe = "caf\xC3\xA9.txt";             // café.txt

class UnicodeArguments : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        build("left/" + item, {{cafe, 4}, {emoji + "/", 0}, {emoji + "/" + emoji + ".bin", 9}});
        build("right", {});
    }

    ProgramRun start(const std::vector<std::string>& arguments) const
    {
        return run_program(ZEMBRILL_CLI, arguments);
    }
};

TEST_F(UnicodeArguments, MirrorCountAndCheckFindTheNamedFolders)
{
    const std::string left = path("left/" + item);
    const std::string right = path("right/" + item);

    const ProgramRun mirrored = start({"mirror", left, right});
    ASSERT_EQ(mirrored.status, 0) << mirrored.err;
    EXPECT_EQ(snapshot(right), snapshot(left));
    EXPECT_EQ(snapshot(right).count(emoji + "/" + emoji + ".bin"), 1U);
    EXPECT_EQ(read_file("right/" + item + "/" + cafe).size(), 4U);

    const ProgramRun counted = start({"count", left, right});
    EXPECT_EQ(counted.status, 0) << counted.err;
    EXPECT_EQ(counted.out.rfind("4 entries present and up to date (13.0o)\n", 0), 0U) << counted.out;

    const ProgramRun checked = start({"check", left, right});
    EXPECT_EQ(checked.status, 0) << checked.err;
    EXPECT_EQ(checked.out, "same\n");
}

// A name that is not there comes back in the report byte for byte.
TEST_F(UnicodeArguments, NamesComeBackAsUtf8)
{
    const std::string missing = path("left/" + emoji + " " + accented + " absent");
    const ProgramRun result = start({"mirror", missing, path("right/x"), "--json"});
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_EQ(nlohmann::json::parse(result.out).at("refused"), "LEFT not found: " + missing);
    EXPECT_NE(result.err.find(missing), std::string::npos) << result.err;
}

// The copy drive refuses a deletion the system's call said yes to (Wine
// drops the error of its deferred unlink; the Linux immutable flag makes
// the kernel refuse): the program counts a failed deletion, not one done,
// and says so in its exit status.
class RefusedDeletion : public CliTest {
protected:
    void TearDown() override
    {
        if (!held_.empty()) {
            set_immutable(held_, false);
        }
        CliTest::TearDown();
    }

    std::string held_;
};

TEST_F(RefusedDeletion, IsCountedAsFailed)
{
    if (!under_wine()) {
        GTEST_SKIP() << "skipped: needs Wine (the Linux side refuses the deletion)";
    }
    build("right", {{"a.txt", 5}, {"sub/", 0}, {"sub/b.bin", 3000}, {"extra.txt", 7}});
    if (!set_immutable(path("right/extra.txt"), true)) {
        GTEST_SKIP() << "skipped: the file system takes no immutable flag";
    }
    held_ = path("right/extra.txt");

    const ProgramRun result = run_program(ZEMBRILL_CLI, {"mirror", path("left"), path("right"), "--json"});

    EXPECT_EQ(result.status, 1) << result.err;
    const nlohmann::json report = nlohmann::json::parse(result.out);
    EXPECT_EQ(report.at("entries_deleted"), 0) << result.out;
    EXPECT_EQ(report.at("deletions_failed"), 1) << result.out;
    EXPECT_EQ(snapshot(path("right")).count("extra.txt"), 1U);
}

} // namespace
} // namespace zembrill_test
