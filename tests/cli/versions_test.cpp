// SPDX-License-Identifier: Apache-2.0
// Versions through the command line: --versions DIR on mirror, its dry run
// and report, and the versions command that lists what is kept.
#include "cli/cli_fixture.hpp"
#include "core/path_text.hpp"
#include "engine/version_store.hpp"

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zembrill_test {
namespace {

// "drifted" against "left": sub/b.bin of another size (replaced) and
// extra.txt that the left lacks (deleted): both are kept.
class CliVersions : public CliTest {
protected:
    std::vector<std::string> kept_runs() const { return names_in("drifted/.kept"); }
};

TEST_F(CliVersions, MirrorKeepsWhatItReplacesAndDeletesUnderItsPathBelowRight)
{
    const CliRun result = run({"mirror", "{left}", "{drifted}", "--versions", "{drifted}/.kept"});

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("entries kept in versions: 2\n"), std::string::npos) << result.out;
    ASSERT_EQ(kept_runs().size(), 1u);
    const std::string run_folder = "drifted/.kept/" + kept_runs()[0];
    EXPECT_EQ(snapshot(path(run_folder)),
              (std::map<std::string, std::int64_t>{{"extra.txt", 7}, {"sub", -1}, {"sub/b.bin", 10}}));
    // The mirror is whole, and DIR, inside RIGHT, was left out of it.
    std::map<std::string, std::int64_t> mirrored = snapshot(path("drifted"));
    std::erase_if(mirrored, [](const auto& entry) { return entry.first.starts_with(".kept"); });
    EXPECT_EQ(mirrored, snapshot(path("left")));

    const CliRun listed = run({"versions", "{drifted}/.kept"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_TRUE(listed.out.starts_with(kept_runs()[0] + "  3 entries  ")) << listed.out;
}

// The right root's .zembrill-versions is ours: a mirror keeps it, and the
// check and the count that follow do not see it.
TEST_F(CliVersions, CheckAndCountLeaveOutTheVersionsKeptInRight)
{
    ASSERT_EQ(run({"mirror", "{left}", "{drifted}", "--versions", "{drifted}/.zembrill-versions"}).status, 0);
    ASSERT_FALSE(names_in("drifted/.zembrill-versions").empty());

    EXPECT_EQ(run({"check", "{left}", "{drifted}"}).out, "same\n");
    const nlohmann::json count = nlohmann::json::parse(run({"count", "{left}", "{drifted}", "--json"}).out);
    EXPECT_EQ(count.at("non_match"), 0);
    // Any other folder there is still a difference.
    build("drifted/.kept", {{"x.txt", 1}});
    EXPECT_EQ(run({"check", "{left}", "{drifted}"}).out, "different\n");
}

TEST_F(CliVersions, TheDryRunListsWhatWouldBeVersionedAndWritesNothing)
{
    const auto before = snapshot(path("drifted"));
    const CliRun dry = run({"mirror", "{left}", "{drifted}", "--versions", "{drifted}/.kept", "--dry-run"});

    EXPECT_EQ(dry.status, 0) << dry.err;
    const std::string sub_bin = FileUtils::native_style == FileUtils::PathStyle::windows ? "sub\\b.bin" : "sub/b.bin";
    for (const std::string& line : {"replace " + sub_bin + " (", "version " + sub_bin + "\n", std::string("version extra.txt\n")}) {
        EXPECT_NE(dry.out.find(line), std::string::npos) << line << " in " << dry.out;
    }
    EXPECT_EQ(dry.out.find("delete "), std::string::npos) << dry.out;
    EXPECT_NE(dry.out.find(", 2 to keep in versions; "), std::string::npos) << dry.out;
    EXPECT_EQ(snapshot(path("drifted")), before);

    const CliRun json = run({"mirror", "{left}", "{drifted}", "--versions", "{drifted}/.kept", "--json"});
    const nlohmann::json report = nlohmann::json::parse(json.out);
    EXPECT_EQ(report.at("entries_versioned"), 2);
    EXPECT_EQ(report.at("entries_deleted"), 0);
}

TEST_F(CliVersions, TheVersionsCommandReadsARightRootOrTheFolderItself)
{
    const auto now = std::chrono::system_clock::now();
    const std::string older = FileSync::run_folder_name(now - std::chrono::hours(48));
    const std::string newer = FileSync::run_folder_name(now);
    build("right/.zembrill-versions/" + newer, {{"Photos/a.txt", 2048}, {"Photos/b.txt", 1}});
    build("right/.zembrill-versions/" + older, {{"c.txt", 5}});
    build("right/.zembrill-versions/notes", {{"d.txt", 1}}); // not a run folder

    const CliRun root = run({"versions", "{right}"});
    const CliRun itself = run({"versions", "{right}/.zembrill-versions"});

    EXPECT_EQ(root.status, 0) << root.err;
    EXPECT_EQ(root.out, older + "  1 entry  5.0o\n" + newer + "  3 entries  2.0Ko\n");
    EXPECT_EQ(itself.out, root.out);
    const nlohmann::json report = nlohmann::json::parse(run({"versions", "{right}", "--json"}).out);
    EXPECT_EQ(report.at("runs").size(), 2u);
    EXPECT_EQ(report.at("runs")[1].at("entries"), 3);
    EXPECT_EQ(report.at("runs")[1].at("bytes"), 2049);
}

TEST_F(CliVersions, TheVersionsCommandSaysWhenThereIsNothingOrNoFolder)
{
    EXPECT_EQ(run({"versions", "{right}"}).out, "no versions kept in " + path("right") + "\n");
    const CliRun missing = run({"versions", "{missing}"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find(path("missing")), std::string::npos) << missing.err;
}

#ifndef _WIN32
// The versions go by rename: a DIR on another file system is refused with a
// sentence, before anything is written.
TEST_F(CliVersions, ADirOnAnotherDriveIsRefused)
{
    const std::string elsewhere = "/dev/shm";
    if (FileUtils::identity_of(elsewhere).device == FileUtils::identity_of(path("drifted")).device) {
        GTEST_SKIP() << "no second file system at hand";
    }
    const auto before = snapshot(path("drifted"));
    const CliRun result = run({"mirror", "{left}", "{drifted}", "--versions", elsewhere + "/zembrill-no-such"});

    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("refused: The versions folder /dev/shm/zembrill-no-such is not on the same drive as "
                              "the copy"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(snapshot(path("drifted")), before);
}
#endif

} // namespace
} // namespace zembrill_test
