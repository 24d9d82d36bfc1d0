// SPDX-License-Identifier: Apache-2.0
#include "cli_fixture.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace zembrill_test {
namespace {

// RIGHT a copy of LEFT, whose folder sub was renamed sub2 since.
class Moves : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        ASSERT_EQ(run({"mirror", "{left}", "{right}"}).status, 0);
        std::filesystem::rename(FileUtils::to_path(path("left/sub")), FileUtils::to_path(path("left/sub2")));
    }
};

TEST_F(Moves, TheDryRunListsTheMoveAndTheRunCountsIt)
{
    const CliRun dry = run({"mirror", "{left}", "{right}", "--dry-run"});
    ASSERT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out.substr(0, dry.out.find('\n') + 1), "move sub -> sub2\n");
    EXPECT_NE(dry.out.find(", 0 to delete, 1 to move; of the copy's 2 files, 0 deleted"), std::string::npos)
        << dry.out;

    const CliRun done = run({"mirror", "{left}", "{right}"});
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_NE(done.out.find("files copied: 0 "), std::string::npos) << done.out;
    EXPECT_NE(done.out.find("\nentries moved: 1\n"), std::string::npos) << done.out;
    EXPECT_EQ(snapshot(path("right")), snapshot(path("left")));
}

TEST_F(Moves, JsonCountsMovesApart)
{
    const CliRun dry = run({"mirror", "{left}", "{right}", "--dry-run", "--json"});
    ASSERT_EQ(dry.status, 0) << dry.err;
    const nlohmann::json plan = nlohmann::json::parse(dry.out);
    EXPECT_EQ(plan.at("planned").at("move"), 1);
    EXPECT_EQ(plan.at("entries_moved"), 0) << "a dry run moved nothing";
    EXPECT_EQ(plan.at("planned_change").at("files_moved"), 1);

    const CliRun done = run({"mirror", "{left}", "{right}", "--json"});
    ASSERT_EQ(done.status, 0) << done.err;
    const nlohmann::json report = nlohmann::json::parse(done.out);
    EXPECT_EQ(report.at("entries_moved"), 1);
    EXPECT_EQ(report.at("files_copied"), 0);
    EXPECT_EQ(report.at("entries_deleted"), 0);
}

TEST_F(Moves, NoMovesCopiesAndDeletesAsBefore)
{
    const CliRun done = run({"mirror", "{left}", "{right}", "--no-moves", "--json"});
    ASSERT_EQ(done.status, 0) << done.err;
    const nlohmann::json report = nlohmann::json::parse(done.out);
    EXPECT_EQ(report.at("entries_moved"), 0);
    EXPECT_EQ(report.at("files_copied"), 1);
    EXPECT_EQ(report.at("entries_deleted"), 1);
    EXPECT_EQ(snapshot(path("right")), snapshot(path("left")));
}

} // namespace
} // namespace zembrill_test
