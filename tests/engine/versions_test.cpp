// SPDX-License-Identifier: Apache-2.0
// Versions: what a mirror replaces or deletes is moved into a run folder of
// the versions folder instead, and old run folders go. Judged by the end
// state of both trees and of the versions folder.
#include "engine/versions_fixture.hpp"

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zembrill_test {
namespace {

using Tree = std::map<std::string, std::string>;
using std::chrono::hours;
using std::chrono::system_clock;

// Left and right differ in each way the tests count: same.txt is alike, grown.txt has 3 bytes
// against 7, gone.txt and old/ are on the right only, and Elsewhere lies outside the mirrored
// item. An entry added here changes the counts below.
class Versions : public VersionsTest {
protected:
    void SetUp() override
    {
        VersionsTest::SetUp();
        build("left", {{"Photos/same.txt", 5}, {"Photos/keep/k.txt", 1}});
        // build() fills files with 'x'; the letters 'n' and 'o' tell the new content from the old
        // once both copies exist.
        write_file("left/Photos/grown.txt", 3, 'n');
        build("right", {{"Photos/same.txt", 5}, {"Photos/keep/k.txt", 1}, {"Photos/gone.txt", 1},
                        {"Photos/old/x.txt", 2}, {"Photos/old/sub/y.txt", 4}, {"Elsewhere/z.txt", 6}});
        write_file("right/Photos/grown.txt", 7, 'o');
    }
};

TEST_F(Versions, DeletedAndReplacedEntriesAreMovedIntoTheRunFolderWithTheirContents)
{
    const FileSync::MirrorResult result = mirror_keeping("Photos/", window_options("Photos"));

    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.entries_versioned, 3); // grown.txt's old copy, gone.txt, old/
    EXPECT_EQ(result.entries_deleted, 0);
    EXPECT_EQ(result.deletions_failed, 0);
    EXPECT_EQ(tree_of("right/Photos"), (Tree{{"grown.txt", "nnn"}, {"keep/", ""}, {"keep/k.txt", "x"},
                                             {"same.txt", "xxxxx"}}));
    ASSERT_EQ(runs().size(), 1u);
    EXPECT_TRUE(FileSync::run_folder_time(runs()[0]).has_value()) << runs()[0];
    EXPECT_EQ(tree_of("right/.zembrill-versions/" + runs()[0]),
              (Tree{{"Photos/", ""}, {"Photos/grown.txt", "ooooooo"}, {"Photos/gone.txt", "x"}, {"Photos/old/", ""},
                    {"Photos/old/x.txt", "xx"}, {"Photos/old/sub/", ""}, {"Photos/old/sub/y.txt", "xxxx"}}));
    // Nothing else moved: the other item and the source are as they were.
    EXPECT_EQ(tree_of("right/Elsewhere"), (Tree{{"z.txt", "xxxxxx"}}));
    EXPECT_EQ(tree_of("left/Photos").size(), 4u);
    EXPECT_TRUE(progress_.deleted().empty());
    EXPECT_EQ(progress_.entries(FileSync::EntryVerb::versioning).size(), 3u);
    EXPECT_EQ(facts_starting("versioning " + joined({right("Photos/"), "gone.txt"})).size(), 1u);
}

TEST_F(Versions, WithTheOptionOffNothingIsKept)
{
    const FileSync::MirrorResult result = mirror_keeping("Photos/", window_options("Photos", false));

    EXPECT_EQ(result.entries_versioned, 0);
    EXPECT_EQ(result.entries_deleted, 2);
    EXPECT_FALSE(exists("right/.zembrill-versions"));
    EXPECT_EQ(tree_of("right/Photos"), (Tree{{"grown.txt", "nnn"}, {"keep/", ""}, {"keep/k.txt", "x"},
                                             {"same.txt", "xxxxx"}}));
    EXPECT_EQ(progress_.deleted().size(), 2u);
    EXPECT_TRUE(progress_.entries(FileSync::EntryVerb::versioning).empty());
}

TEST_F(Versions, TheDryRunPlansWhatTheRealRunMoves)
{
    const FileSync::MirrorOptions options = window_options("Photos");
    // The copy keeps the on_action callback, so both runs append to the same actions_.
    FileSync::MirrorOptions dry = options;
    dry.dry_run = true;
    const FileSync::MirrorResult planned = mirror_keeping("Photos/", dry);
    // Saved before the real run, because actions_ is cleared and filled again below.
    const std::vector<std::string> plan = actions_;
    EXPECT_FALSE(exists("right/.zembrill-versions"));
    EXPECT_EQ(tree_of("right/Photos").count("gone.txt"), 1u);

    actions_.clear();
    const FileSync::MirrorResult done = mirror_keeping("Photos/", options);

    EXPECT_EQ(planned.entries_versioned, done.entries_versioned);
    // Compared in order: the real run must announce the same kinds and paths in the same sequence
    // as the plan.
    EXPECT_EQ(plan, actions_);
    const auto versioned = std::count_if(plan.begin(), plan.end(), [](const std::string& line) {
        // The space closes the number; without it a kind 1 would also match a line of kind 12.
        return line.starts_with(std::to_string(static_cast<int>(FileSync::PlannedKind::version)) + " ");
    });
    EXPECT_EQ(versioned, 3);
}

// Run folders older than the days to keep go at the start of a run, judged
// by the time their names tell; nothing else in the versions folder goes.
struct RetentionCase {
    const char* label;
    int keep_days;
    std::vector<double> ages_in_days; // of the run folders there before the run
    std::vector<double> kept;         // the ages whose folders stay
};

class Retention : public VersionsTest, public ::testing::WithParamInterface<RetentionCase> {};

TEST_P(Retention, RemovesOnlyRunFoldersOlderThanTheDaysToKeep)
{
    const RetentionCase& test = GetParam();
    build("left", {{"Photos/a.txt", 1}});
    build("right", {{"Photos/a.txt", 1}});
    const auto now = system_clock::now();
    std::map<std::string, double> age_of;
    for (const double age : test.ages_in_days) {
        const auto old = std::chrono::duration_cast<system_clock::duration>(
            std::chrono::duration<double, std::ratio<86400>>(age));
        const std::string name = FileSync::run_folder_name(now - old + std::chrono::minutes(5));
        build("right/.zembrill-versions/" + name, {{"Photos/old.txt", 2}});
        age_of[name] = age;
    }
    // Not run folders: never touched, however old they look.
    build("right/.zembrill-versions", {{"notes/", 0}, {"2000-01-01 000000.txt", 1}});

    FileSync::MirrorOptions options = window_options("Photos");
    options.versions.keep_days = test.keep_days;
    const FileSync::MirrorResult result = mirror_keeping("Photos/", options);

    EXPECT_TRUE(result.completed);
    std::vector<std::string> expected{"2000-01-01 000000.txt", "notes"};
    for (const double age : test.kept) {
        for (const auto& [name, its_age] : age_of) {
            if (its_age == age) {
                expected.push_back(name);
            }
        }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(runs(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, Retention,
    ::testing::Values(RetentionCase{"thirty", 30, {400, 31, 29, 1, 0}, {29, 1, 0}},
                      RetentionCase{"seven", 7, {31, 8, 6}, {6}}, RetentionCase{"one", 1, {3, 0}, {0}},
                      // Days are whole days: half a day short of thirty is kept.
                      RetentionCase{"half_a_day_inside", 30, {30.5, 29.5}, {29.5}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(RunFolderName, IsSortableAndReadBack)
{
    const auto start = system_clock::now();
    const std::string name = FileSync::run_folder_name(start);
    // Ten characters of date, a space and six of time. The fixed width with leading zeros makes
    // sorting by name the same as sorting by time.
    ASSERT_EQ(name.size(), 17u) << name; // "2026-12-15 143005"
    // Windows allows none of these in a file name, so the time is written without colons.
    EXPECT_EQ(name.find_first_of(":\\/*?\"<>|"), std::string::npos);
    const auto read = FileSync::run_folder_time(name);
    ASSERT_TRUE(read.has_value());
    // The name holds whole seconds, so the fraction of the start time is lost: up to a second of
    // difference is right.
    EXPECT_LE(std::chrono::abs(*read - start), std::chrono::seconds(1));
    // A number set off by a space may follow the time; a letter straight after it, as in the list
    // below, may not.
    EXPECT_TRUE(FileSync::run_folder_time(name + " 2").has_value());
    for (const char* other : {"notes", "2026-12-15", "2026-12-15 14300x", "2026-12-15 143005x", ""}) {
        EXPECT_FALSE(FileSync::run_folder_time(other).has_value()) << other;
    }
}

TEST_F(VersionsTest, TheVersionsFolderIsNeverMirroredNorKeptInItself)
{
    // The source holds a folder of that name (a copy of another copy).
    build("left", {{".zembrill-versions/x.txt", 1}, {"Photos/a.txt", 1}});
    build("right", {{".zembrill-versions/2026-01-01 000000/Photos/a.txt", 9}});

    const FileSync::MirrorResult result =
        mirror_keeping(".zembrill-versions/", window_options(".zembrill-versions"));

    EXPECT_TRUE(result.refused);
    EXPECT_EQ(result.failure.error, FileUtils::RunErrc::versions_is_copy) << result.failure.error.message();
    EXPECT_EQ(result.failure.path, right(".zembrill-versions/"));
    EXPECT_EQ(tree_of("right/.zembrill-versions"),
              (Tree{{"2026-01-01 000000/", ""}, {"2026-01-01 000000/Photos/", ""},
                    {"2026-01-01 000000/Photos/a.txt", "xxxxxxxxx"}}));
}

// The command line's RIGHT is the root: the versions folder named inside it,
// and the right root's own one, are left out of the mirror.
TEST_F(VersionsTest, AFolderOfVersionsInsideTheCopyIsLeftOut)
{
    build("left", {{"a.txt", 1}, {"kept/new.txt", 1}});
    build("right", {{"a.txt", 1}, {"kept/mine/b.txt", 2}, {".zembrill-versions/old/c.txt", 3},
                    {"extra.txt", 4}});
    FileSync::MirrorOptions options;
    options.follow_right_item = true;
    options.versions.folder = path("right/kept");

    const FileSync::MirrorResult result = mirror_of(path("left"), path("right"), options);

    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.entries_versioned, 1); // extra.txt
    EXPECT_EQ(result.folders_skipped, 1);   // left/kept is not mirrored into the versions
    EXPECT_FALSE(exists("right/extra.txt"));
    EXPECT_FALSE(exists("right/kept/new.txt"));
    EXPECT_EQ(read_file("right/kept/mine/b.txt"), "xx");
    EXPECT_EQ(read_file("right/.zembrill-versions/old/c.txt"), "xxx");
    std::vector<std::string> kept = names_in("right/kept");
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(read_file("right/kept/" + kept[0] + "/extra.txt"), "xxxx");
}

// No store can be had: the run is refused before anything is deleted.
TEST_F(VersionsTest, AMissingCopyRootIsRefusedNeverMirroredWithoutItsVersions)
{
    build("left", {{"Photos/a.txt", 1}});
    std::filesystem::remove_all(FileUtils::to_path(path("right")));

    const FileSync::MirrorResult result = mirror_keeping("Photos/", window_options("Photos"));

    EXPECT_TRUE(result.refused);
    EXPECT_EQ(result.failure.error, FileUtils::RunErrc::copy_missing);
    EXPECT_EQ(result.failure.path, path("right"));
    EXPECT_TRUE(result.failure.other_path.empty());
    EXPECT_TRUE(result.failure.causes.empty());
    EXPECT_FALSE(exists("right"));
}

// A versions folder that cannot take what the run would move there: the
// run is refused, with the reason, before anything is written or deleted.
TEST_F(VersionsTest, AnUnusableVersionsFolderRefusesTheRunWithItsReason)
{
    struct Case {
        const char* folder; // below the test's folder
        FileUtils::RunErrc code;
        bool system_cause; // the system's own error follows as its cause
    };
    const Case cases[] = {
        {"right/file.txt", FileUtils::RunErrc::versions_not_folder, false},
        {"right/no/versions", FileUtils::RunErrc::versions_unusable, true},
        {"right/.", FileUtils::RunErrc::versions_named_as_root, false},
#ifndef _WIN32
        {"right/link", FileUtils::RunErrc::versions_is_link, false},
#endif
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(FileUtils::to_path(path("right")));
        build("left", {{"a.txt", 1}});
        build("right", {{"file.txt", 2}, {"extra.txt", 3}, {"elsewhere/", 0}});
#ifndef _WIN32
        std::filesystem::create_directory_symlink(FileUtils::to_path(path("right/elsewhere")),
                                                  FileUtils::to_path(path("right/link")));
#endif
        FileSync::MirrorOptions options;
        options.follow_right_item = true;
        options.versions.folder = path(c.folder);

        const FileSync::MirrorResult result = mirror_of(path("left"), path("right"), options);

        EXPECT_TRUE(result.refused) << c.folder;
        EXPECT_EQ(result.failure.error, make_error_code(c.code)) << c.folder << ": " << result.failure.error.message();
        EXPECT_EQ(result.failure.path, path(c.folder)) << c.folder;
        ASSERT_EQ(result.failure.causes.size(), c.system_cause ? 1u : 0u) << c.folder;
        if (c.system_cause) {
            EXPECT_NE(result.failure.causes[0].error.category(), FileUtils::run_category()) << c.folder;
            EXPECT_TRUE(result.failure.causes[0].error) << c.folder;
        }
        EXPECT_TRUE(exists("right/extra.txt")) << c.folder;
        EXPECT_FALSE(exists("right/a.txt")) << c.folder;
        EXPECT_TRUE(names_in("right/elsewhere").empty()) << c.folder;
    }
}

TEST_F(VersionsTest, AVersionsFolderInsideTheSourceIsRefused)
{
    build("left", {{"a.txt", 1}, {"versions/", 0}});
    FileSync::MirrorOptions options;
    options.follow_right_item = true;
    options.versions.folder = path("left/versions");

    const FileSync::MirrorResult result = mirror_of(path("left"), path("right"), options);

    EXPECT_TRUE(result.refused);
    EXPECT_FALSE(exists("right/a.txt"));
}

} // namespace
} // namespace zembrill_test
