// SPDX-License-Identifier: Apache-2.0
// The mirror's plan seen from the command line: a dry run writes nothing
// and lists what the real run then does; nested roots are refused. These
// need the engine's dry run, action listener and refusals.
#include "cli_fixture.hpp"
#include "core/path_text.hpp"
#include "core/size_format.hpp"

#include <nlohmann/json.hpp>

#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace zembrill_test {
namespace {

// Holds the dry run's listing against literal lines for known trees, and against the difference
// between snapshots taken around a real run. The fixture widens the base trees so that copying,
// replacing, creating and deleting all occur, and its helpers write paths and sizes the way the
// listing does, so that both sides compare as sets of lines. The nested roots test needs only the
// base trees.
class DryRun : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        // Together with the base trees this leaves a.txt and new/c.txt to copy, sub/b.bin to
        // replace (3000 bytes over 10), empty and new to create, and extra.txt and gone to delete.
        build("left", {{"empty/", 0}, {"new/", 0}, {"new/c.txt", 2048}});
        build("drifted", {{"gone/", 0}, {"gone/inside.txt", 1}});
    }

    // A relative path as the listing shows it: the system's separators.
    static std::string shown(std::string relative)
    {
        if (FileUtils::native_style == FileUtils::PathStyle::windows) {
            for (char& c : relative) {
                c = c == '/' ? '\\' : c;
            }
        }
        return relative;
    }

    static std::string size_of(std::int64_t bytes)
    {
        return FileUtils::size_format(static_cast<double>(bytes));
    }

    // The listing's lines for what changed between two snapshots of the right.
    static std::set<std::string> changes(const std::map<std::string, std::int64_t>& before,
                                         const std::map<std::string, std::int64_t>& after)
    {
        std::set<std::string> lines;
        for (const auto& [name, size] : after) {
            const auto old = before.find(name);
            // A snapshot gives folders the size -1. A folder that was there before matches none of
            // these branches and gives no line.
            if (size < 0 && old == before.end()) {
                lines.insert("create " + shown(name) + "/");
            } else if (size >= 0 && old == before.end()) {
                lines.insert("copy " + shown(name) + " (" + size_of(size) + ")");
            } else if (size >= 0 && old->second != size) {
                // The branch above took the files without an earlier entry, so old can be
                // dereferenced here. A file rewritten at the same size would go unnoticed, since
                // snapshots hold only names and sizes.
                lines.insert("replace " + shown(name) + " (" + size_of(size) + ")");
            }
        }
        for (const auto& [name, size] : before) {
            const std::size_t slash = name.rfind('/');
            // Only the top of a deleted tree gets a line: gone/inside.txt is left out because gone
            // is absent from the later snapshot too. A name without a slash has no parent to look
            // up.
            const bool parent_gone = slash != std::string::npos && after.count(name.substr(0, slash)) == 0;
            if (after.count(name) == 0 && !parent_gone) {
                lines.insert("delete " + shown(name));
            }
        }
        return lines;
    }

    // The line that starts with "dry run" goes to totals, which keeps its earlier value if there
    // is none. The rest go into a set, so neither their order nor repeats matter to the
    // comparison.
    static std::set<std::string> listed(const std::string& out, std::string& totals)
    {
        std::set<std::string> lines;
        std::istringstream stream(out);
        for (std::string line; std::getline(stream, line);) {
            if (line.rfind("dry run", 0) == 0) {
                totals = line;
            } else {
                lines.insert(line);
            }
        }
        return lines;
    }
};

TEST_F(DryRun, WritesNothingAndListsWhatTheRunThenDoes)
{
    const auto before = snapshot(path("drifted"));
    const CliRun dry = run({"mirror", "{left}", "{drifted}", "--dry-run"});
    ASSERT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(snapshot(path("drifted")), before);

    std::string totals;
    const std::set<std::string> planned = listed(dry.out, totals);
    EXPECT_EQ(planned, (std::set<std::string>{"copy a.txt (5.0o)", "replace " + shown("sub/b.bin") + " (2.9Ko)",
                                              "create empty/", "create new/", "copy " + shown("new/c.txt") + " (2.0Ko)",
                                              "delete extra.txt", "delete gone"}));
    // The judged figures count files, those inside a deleted folder too;
    // the free space is the machine's.
    const std::string judged = "dry run, nothing written: 2 to copy (2.0Ko), 1 to replace (2.9Ko), 2 folders to "
                               "create, 2 to delete; of the copy's 3 files, 2 deleted and 1 replaced; 4.9Ko to write, ";
    EXPECT_EQ(totals.substr(0, judged.size()), judged);
    EXPECT_TRUE(totals.ends_with(" free")) << totals;

    const CliRun real = run({"mirror", "{left}", "{drifted}"});
    ASSERT_EQ(real.status, 0) << real.err;
    EXPECT_EQ(changes(before, snapshot(path("drifted"))), planned);
}

TEST_F(DryRun, JsonCountsThePlanThatTheRunCarriesOut)
{
    const CliRun dry = run({"mirror", "{left}", "{drifted}", "--dry-run", "--json"});
    ASSERT_EQ(dry.status, 0) << dry.err;
    const nlohmann::json plan = nlohmann::json::parse(dry.out);
    EXPECT_EQ(plan.at("dry_run"), true);
    EXPECT_EQ(plan.at("planned"), (nlohmann::json{{"copy", 2}, {"replace", 1}, {"create", 2}, {"remove", 2}, {"version", 0},
                                                  {"move", 0}, {"bytes", 5 + 2048 + 3000}}));
    // Nothing was done: the done counters say so.
    for (const char* done_counter : {"files_copied", "entries_deleted", "folders_created", "bytes_copied"}) {
        EXPECT_EQ(plan.at(done_counter), 0) << done_counter;
    }

    const nlohmann::json done = nlohmann::json::parse(run({"mirror", "{left}", "{drifted}", "--json"}).out);
    EXPECT_EQ(done.at("dry_run"), false);
    EXPECT_EQ(done.at("files_copied"), 3);
    EXPECT_EQ(done.at("folders_created"), 2);
    EXPECT_EQ(done.at("entries_deleted"), 2);
    EXPECT_EQ(done.at("bytes_copied"), 5 + 2048 + 3000);
}

// One root inside the other: a mirror would copy into what it reads, or
// delete what it copies from. Refused before anything is written.
TEST_F(CliTest, NestedRootsAreRefused)
{
    const auto left_before = snapshot(path("left"));
    for (const auto& [left, right] : {std::pair{"{left}", "{left}/sub/copy"}, std::pair{"{left}/sub", "{left}"}}) {
        const CliRun result = run({"mirror", left, right});
        EXPECT_EQ(result.status, 2) << left << " " << right;
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that the message begins with the prefix.
        EXPECT_EQ(result.err.rfind("zembrill-cli: refused: ", 0), 0U) << result.err;
        EXPECT_EQ(result.err.find("Not mirrored"), std::string::npos) << "one prefix: " << result.err;
        const CliRun json_run = run({"mirror", left, right, "--json"});
        // With --json the refusal is read from standard output, as the text of the "refused"
        // field.
        EXPECT_NE(nlohmann::json::parse(json_run.out).at("refused").get<std::string>().find(" lies inside "),
                  std::string::npos);
    }
    // Both pairs lie wholly within left, so this one snapshot covers the source and the copy of
    // each run, the JSON ones included.
    EXPECT_EQ(snapshot(path("left")), left_before);
}

} // namespace
} // namespace zembrill_test
