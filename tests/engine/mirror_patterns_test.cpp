// SPDX-License-Identifier: Apache-2.0
// The mirror with entries the user leaves out: a left entry a pattern names
// is not copied, a right-hand one is neither deleted nor replaced, also deep
// inside a folder the left lacks. The dry run plans what the run does, a
// second run has nothing left to do, and the count and the tree check then
// find the two trees alike.
#include "core/compare.hpp"
#include "core/compare_rule.hpp"
#include "core/exclude_patterns.hpp"
#include "core/fs_error.hpp"
#include "core/utf8_path.hpp"
#include "engine/count.hpp"
#include "engine/mirror.hpp"
#include "support/recorded_progress.hpp"
#include "support/temp_tree.hpp"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace zembrill_test {
namespace {

namespace fs = std::filesystem;

constexpr bool names_without_case = FileUtils::native_name_case == FileUtils::NameCase::ascii_blind;

std::thread refuse_thread(const std::function<void()>&)
{
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

struct PatternCase {
    const char* name;
    std::vector<Entry> left;  // below the item "Photos"
    std::vector<Entry> right; // below the copy's "Photos"
    std::vector<std::string> patterns;
    std::vector<std::string> right_after; // every path below the copy, folders with a trailing '/'
    std::int64_t excluded;                // entries left out, as the run reports them
    std::int64_t files_skipped = 0;
};

void PrintTo(const PatternCase& c, std::ostream* out) { *out << c.name; }

const PatternCase pattern_cases[] = {
    {"a_name_pattern_keeps_a_left_file_off_the_copy",
     {{"a.txt", 3}, {"b.tmp", 4}, {"sub/c.tmp", 5}},
     {},
     {"*.tmp"},
     {"a.txt", "sub/"},
     2},
    {"an_excluded_right_file_is_never_deleted",
     {{"a.txt", 3}},
     {{"a.txt", 3}, {"keep.tmp", 2}, {"gone.txt", 1}},
     {"*.tmp"},
     {"a.txt", "keep.tmp"},
     1},
    {"a_trailing_slash_means_folders_only",
     {{"build/x.o", 2}, {"notes/build", 3}},
     {},
     {"build/"},
     {"notes/", "notes/build"},
     1},
    {"a_path_pattern_names_one_place",
     {{"docs/cache/a", 1}, {"cache/b", 2}},
     {{"docs/cache/old", 9}},
     {"docs/cache/"},
     {"cache/", "cache/b", "docs/", "docs/cache/", "docs/cache/old"},
     1},
    {"two_stars_stand_for_any_depth",
     {{"tmp/z", 1}, {"a/tmp/x", 1}, {"a/b/tmp/y", 1}, {"a/keep", 1}},
     {{"a/b/tmp/old", 4}},
     {"**/tmp/"},
     {"a/", "a/b/", "a/b/tmp/", "a/b/tmp/old", "a/keep"},
     3},
    {"a_pattern_naming_the_item_itself_leaves_it_whole",
     {{"a.txt", 3}, {"in/b.txt", 1}},
     {},
     {"Photos/", "/Photos"},
     {"a.txt", "in/", "in/b.txt"},
     0},
    {"a_right_only_folder_keeps_what_is_excluded_in_it",
     {{"a.txt", 1}},
     {{"a.txt", 1}, {"old/a.txt", 2}, {"old/keep.tmp", 3}, {"old/sub/b.txt", 4}, {"old/deep/er/k.tmp", 5},
      {"gone/c.txt", 6}},
     {"*.tmp"},
     {"a.txt", "old/", "old/deep/", "old/deep/er/", "old/deep/er/k.tmp", "old/keep.tmp"},
     2},
    {"an_excluded_right_folder_is_not_replaced_by_a_left_file",
     {{"cache", 3}},
     {{"cache/x", 1}},
     {"cache/"},
     {"cache/", "cache/x"},
     0,
     1},
    {"a_right_folder_holding_an_excluded_file_is_not_replaced",
     {{"data", 3}},
     {{"data/x.tmp", 1}, {"data/y", 1}},
     {"*.tmp"},
     {"data/", "data/x.tmp", "data/y"},
     0,
     1},
    {"a_right_file_facing_an_excluded_left_folder_is_kept",
     {{"node_modules/m.js", 3}, {"a.js", 1}},
     {{"node_modules", 2}},
     {"node_modules/"},
     {"a.js", "node_modules"},
     1},
    {"letters_compare_as_the_drive_compares_names",
     {{"Thumbs.db", 3}, {"a.txt", 1}},
     {},
     {"thumbs.db"},
     names_without_case ? std::vector<std::string>{"a.txt"} : std::vector<std::string>{"Thumbs.db", "a.txt"},
     names_without_case ? 1 : 0},
};

// Every path below `root`, '/' between names, folders with a trailing '/'.
std::vector<std::string> tree_of(const std::string& root)
{
    std::vector<std::string> paths;
    const fs::path base = FileUtils::to_path(root);
    for (auto it = fs::recursive_directory_iterator(base); it != fs::recursive_directory_iterator(); ++it) {
        std::string relative = fs::relative(it->path(), base).generic_string();
        if (it->is_directory() && !it->is_symlink()) {
            relative += '/';
        }
        paths.push_back(relative);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

class MirrorPatterns : public TempTree, public ::testing::WithParamInterface<std::tuple<PatternCase, bool>> {
protected:
    void SetUp() override
    {
        TempTree::SetUp();
        const PatternCase& c = std::get<0>(GetParam());
        build("left/Photos", c.left);
        build("right/Photos", c.right);
        fs::create_directories(FileUtils::to_path(path("left/Photos")));
        fs::create_directories(FileUtils::to_path(path("right/Photos")));
        patterns_ = FileUtils::ExcludePatterns(c.patterns);
    }

    FileSync::MirrorOptions options() const
    {
        FileSync::MirrorOptions options;
        options.rule.excluded = &patterns_;
        if (!std::get<1>(GetParam())) {
            options.start_thread = refuse_thread; // the copy pass reads every right folder itself
        }
        return options;
    }

    FileSync::MirrorResult mirror(const FileSync::MirrorOptions& options)
    {
        RecordedProgress progress;
        return FileSync::sync_directories(path("left/Photos"), path("right/Photos"), progress, options);
    }

    FileUtils::ExcludePatterns patterns_;
};

TEST_P(MirrorPatterns, LeaveOutWhatTheyNameOnBothSides)
{
    const PatternCase& c = std::get<0>(GetParam());
    const std::vector<std::string> before = tree_of(path("right/Photos"));

    FileSync::MirrorOptions dry = options();
    dry.dry_run = true;
    const FileSync::MirrorResult plan = mirror(dry);
    EXPECT_TRUE(plan.completed);
    EXPECT_EQ(tree_of(path("right/Photos")), before) << "a dry run writes nothing";
    EXPECT_EQ(plan.entries_excluded, c.excluded);

    const FileSync::MirrorResult run = mirror(options());
    EXPECT_TRUE(run.completed);
    EXPECT_EQ(tree_of(path("right/Photos")), c.right_after);
    EXPECT_EQ(run.entries_excluded, c.excluded);
    EXPECT_EQ(run.files_skipped, c.files_skipped);
    EXPECT_EQ(run.deletions_failed, 0);
    EXPECT_EQ(run.files_copied, plan.files_copied);
    EXPECT_EQ(run.entries_deleted, plan.entries_deleted);

    const FileSync::MirrorResult again = mirror(options());
    EXPECT_EQ(again.files_copied, 0);
    EXPECT_EQ(again.entries_deleted, 0);
    EXPECT_EQ(tree_of(path("right/Photos")), c.right_after);

    if (c.files_skipped == 0) {
        // What the run leaves is what the count and the check call alike.
        FileUtils::SameRule rule;
        rule.excluded = &patterns_;
        RecordedProgress quiet;
        FileUtils::TreeReaderOptions reading;
        if (!std::get<1>(GetParam())) {
            reading.starter = refuse_thread; // one walk of both sides
        }
        const FileSync::CountResult count = FileSync::count_directory_comparison(
            path("left/Photos"), path("right/Photos"), quiet, {}, {}, reading, rule);
        EXPECT_EQ(count.match_incorrect, 0);
        EXPECT_EQ(count.non_match, 0);
        EXPECT_TRUE(FileUtils::items_match(path("left/Photos"), path("right/Photos"), {}, true, {}, nullptr, rule));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MirrorPatterns,
                         ::testing::Combine(::testing::ValuesIn(pattern_cases), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_read_ahead" : "_no_thread");
                         });

// With versions on, what a right-only folder holds goes into the versions,
// less what the user leaves out, which stays where it is.
class MirrorPatternsWithVersions : public TempTree {};

TEST_F(MirrorPatternsWithVersions, AnExcludedEntryIsNeitherDeletedNorVersioned)
{
    build("left/Photos", {{"a.txt", 1}});
    build("right/Photos", {{"a.txt", 1}, {"old/a.txt", 2}, {"old/keep.tmp", 3}, {"gone/c.txt", 4}, {"x.tmp", 5}});
    const FileUtils::ExcludePatterns patterns({"*.tmp"});
    FileSync::MirrorOptions options;
    options.rule.excluded = &patterns;
    options.versions.folder = path("versions");
    fs::create_directories(FileUtils::to_path(path("versions")));
    RecordedProgress progress;

    const FileSync::MirrorResult run =
        FileSync::sync_directories(path("left/Photos"), path("right/Photos"), progress, options);

    EXPECT_TRUE(run.completed);
    EXPECT_EQ(tree_of(path("right/Photos")), (std::vector<std::string>{"a.txt", "old/", "old/keep.tmp", "x.tmp"}));
    EXPECT_EQ(run.entries_excluded, 2);
    const std::vector<std::string> kept = tree_of(path("versions"));
    EXPECT_EQ(std::count_if(kept.begin(), kept.end(), [](const std::string& p) { return p.ends_with(".tmp"); }), 0);
    EXPECT_EQ(std::count_if(kept.begin(), kept.end(), [](const std::string& p) { return p.ends_with("old/a.txt"); }),
              1);
    EXPECT_EQ(std::count_if(kept.begin(), kept.end(), [](const std::string& p) { return p.ends_with("gone/c.txt"); }),
              1);
}

// A left file facing a folder the user leaves out is said, never written over.
class MirrorPatternsReport : public TempTree {};

TEST_F(MirrorPatternsReport, AFileThatCannotReplaceAnExcludedFolderIsSaid)
{
    build("left/Photos", {{"cache", 3}});
    build("right/Photos", {{"cache/x", 1}});
    const FileUtils::ExcludePatterns patterns({"cache/"});
    FileSync::MirrorOptions options;
    options.rule.excluded = &patterns;
    RecordedProgress progress;

    const FileSync::MirrorResult run =
        FileSync::sync_directories(path("left/Photos"), path("right/Photos"), progress, options);

    EXPECT_TRUE(run.completed);
    ASSERT_EQ(progress.left_out().size(), 1U);
    EXPECT_EQ(progress.left_out()[0].error, make_error_code(FileUtils::RunErrc::left_out_on_copy));
}

} // namespace
} // namespace zembrill_test
