// SPDX-License-Identifier: Apache-2.0
#include "core/exclude_patterns.hpp"

#include "core/compare.hpp"
#include "support/temp_tree.hpp"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using FileUtils::ExcludePatterns;
using FileUtils::NameCase;

struct PatternCase {
    const char *name;
    std::string pattern;
    std::string relative; // below the item, '/' between names
    bool folder;
    bool excluded;
};

void PrintTo(const PatternCase &c, std::ostream *out)
{
    *out << c.name;
}

class PatternCases : public ::testing::TestWithParam<PatternCase> {};

TEST_P(PatternCases, LeaveOutWhatTheyName)
{
    const PatternCase &c = GetParam();
    const ExcludePatterns patterns({c.pattern}, NameCase::exact);
    EXPECT_EQ(patterns.excludes(c.relative, c.folder), c.excluded) << c.pattern << " / " << c.relative;
}

INSTANTIATE_TEST_SUITE_P(Table, PatternCases,
                         ::testing::Values(
                             // Names, at any depth.
                             PatternCase{"star_suffix", "*.tmp", "a.tmp", false, true},
                             PatternCase{"star_suffix_deep", "*.tmp", "docs/2026/a.tmp", false, true},
                             PatternCase{"star_suffix_other", "*.tmp", "a.tmpx", false, false},
                             PatternCase{"star_suffix_folder_too", "*.tmp", "cache.tmp", true, true},
                             PatternCase{"exact_name", "Thumbs.db", "Photos/Thumbs.db", false, true},
                             PatternCase{"exact_name_is_whole", "Thumbs.db", "Photos/Thumbs.db.bak", false, false},
                             PatternCase{"office_lock", "~$*", "Reports/~$budget.xlsx", false, true},
                             PatternCase{"question_mark", "v?.txt", "v1.txt", false, true},
                             PatternCase{"question_mark_one_only", "v?.txt", "v10.txt", false, false},
                             PatternCase{"star_stays_in_its_name", "a*b", "a/b", false, false},
                             PatternCase{"name_not_a_folder_above", "*.tmp", "x.tmp/inner.txt", false, false},
                             // A trailing '/': folders only.
                             PatternCase{"folders_only_folder", "node_modules/", "web/node_modules", true, true},
                             PatternCase{"folders_only_file", "node_modules/", "web/node_modules", false, false},
                             // Paths below the item.
                             PatternCase{"path", "build/cache/", "build/cache", true, true},
                             PatternCase{"path_is_anchored", "build/cache/", "src/build/cache", true, false},
                             PatternCase{"path_file", "build/out.log", "build/out.log", false, true},
                             PatternCase{"leading_slash_anchors_a_name", "/notes.txt", "notes.txt", false, true},
                             PatternCase{"leading_slash_not_deeper", "/notes.txt", "old/notes.txt", false, false},
                             PatternCase{"path_star_in_a_name", "logs/*.log", "logs/a.log", false, true},
                             PatternCase{"path_star_not_deeper", "logs/*.log", "logs/2026/a.log", false, false},
                             // "**": any depth, none included.
                             PatternCase{"double_star_folder", "**/cache/", "a/b/cache", true, true},
                             PatternCase{"double_star_none", "**/cache/", "cache", true, true},
                             PatternCase{"double_star_middle", "docs/**/*.bak", "docs/x/y/z.bak", false, true},
                             PatternCase{"double_star_middle_none", "docs/**/*.bak", "docs/z.bak", false, true},
                             PatternCase{"double_star_middle_elsewhere", "docs/**/*.bak", "src/z.bak", false, false},
                             PatternCase{"double_star_end", "build/**", "build/a/b.o", false, true},
                             // Case: as the file system tells names apart (here: exactly).
                             PatternCase{"case_exact", "thumbs.db", "Thumbs.db", false, false},
                             // Comments and blank lines name nothing.
                             PatternCase{"comment", "#*.tmp", "#a.tmp", false, false},
                             PatternCase{"blank", "", "a", false, false},
                             PatternCase{"only_slashes", "//", "a", true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ExcludePatterns, CaseBlindAsWindowsDrivesAre)
{
    const ExcludePatterns patterns({"thumbs.DB", "Build/"}, NameCase::ascii_blind);
    EXPECT_TRUE(patterns.excludes("Photos/Thumbs.db", false));
    EXPECT_TRUE(patterns.excludes("BUILD", true));
    EXPECT_FALSE(patterns.excludes("BUILD", false));
    // Beyond A to Z nothing is folded: a drive's own table may differ.
    EXPECT_FALSE(ExcludePatterns({"\xc3\xa9t\xc3\xa9"}, NameCase::ascii_blind).excludes("\xc3\x89t\xc3\xa9", false));
}

#ifdef _WIN32
TEST(ExcludePatterns, TheNativeCaseOnWindowsIsBlind)
{
    EXPECT_TRUE(ExcludePatterns({"*.TMP"}).excludes("a.tmp", false));
}
#else
TEST(ExcludePatterns, TheNativeCaseOnPosixIsExact)
{
    EXPECT_FALSE(ExcludePatterns({"*.TMP"}).excludes("a.tmp", false));
}
#endif

TEST(ExcludePatterns, AnyPatternOfSeveralLeavesOut)
{
    const ExcludePatterns patterns({"# build output", "", "*.o", "build/cache/", "Thumbs.db"}, NameCase::exact);
    EXPECT_EQ(patterns.size(), 3U);
    EXPECT_TRUE(patterns.excludes("src/main.o", false));
    EXPECT_TRUE(patterns.excludes("build/cache", true));
    EXPECT_TRUE(patterns.excludes("Thumbs.db", false));
    EXPECT_FALSE(patterns.excludes("src/main.cpp", false));
    EXPECT_TRUE(ExcludePatterns().empty());
    EXPECT_FALSE(ExcludePatterns().excludes("anything", false));
}

TEST(PatternLines, OneALineWindowsLineEndsDropped)
{
    EXPECT_EQ(FileUtils::pattern_lines("*.tmp\r\n# note\n\nbuild/\n"),
              (std::vector<std::string>{"*.tmp", "# note", "", "build/"}));
    EXPECT_EQ(FileUtils::pattern_lines("last"), (std::vector<std::string>{"last"}));
    EXPECT_TRUE(FileUtils::pattern_lines("").empty());
}

} // namespace

namespace {

// The tree check leaves out on both sides what the patterns name: what
// differs there, or is there on one side only, makes no difference.
class CheckLeavesOut : public zembrill_test::TempTree {};

TEST_F(CheckLeavesOut, WhatThePatternsNameOnEitherSide)
{
    build("left", {{"a.txt", 3},
                   {"Thumbs.db", 10},
                   {"web/"},
                   {"web/node_modules/"},
                   {"web/node_modules/x.js", 4},
                   {"build/"},
                   {"build/cache/"},
                   {"build/cache/o", 9},
                   {"build/keep.txt", 2}});
    build("right", {{"a.txt", 3},
                    {"web/"},
                    {"web/node_modules", 1},
                    {"build/"},
                    {"build/cache/"},
                    {"build/cache/p", 1},
                    {"build/keep.txt", 2},
                    {"notes.tmp", 5}});
    const ExcludePatterns patterns({"Thumbs.db", "node_modules/", "*.tmp", "build/cache/"});
    FileUtils::SameRule rule;
    EXPECT_FALSE(FileUtils::are_directories_identical(path("left"), path("right"), {}, false, {}, nullptr, rule));
    rule.excluded = &patterns;
    // node_modules is a folder on the left, a file on the right: the left
    // holds the name and leaves it out, and the mirror keeps what stands
    // under it on the copy, so it is no difference either.
    EXPECT_TRUE(FileUtils::are_directories_identical(path("left"), path("right"), {}, false, {}, nullptr, rule));
    const ExcludePatterns both({"Thumbs.db", "node_modules", "*.tmp", "build/cache/"});
    rule.excluded = &both;
    EXPECT_TRUE(FileUtils::are_directories_identical(path("left"), path("right"), {}, false, {}, nullptr, rule));
    EXPECT_TRUE(FileUtils::items_match(path("left"), path("right"), {}, false, {}, nullptr, rule));
    // What is not named still counts: keep.txt of another size differs.
    write_file("right/build/keep.txt", 3);
    EXPECT_FALSE(FileUtils::are_directories_identical(path("left"), path("right"), {}, false, {}, nullptr, rule));
}

// Patterns name what lies below the item: a pattern that matches the item's
// own name leaves out only entries of that name inside it.
TEST_F(CheckLeavesOut, NeverTheItemItself)
{
    build("left", {{"Photos/"}, {"Photos/a.jpg", 3}});
    build("right", {{"Photos/"}, {"Photos/a.jpg", 4}});
    const ExcludePatterns patterns({"Photos/", "Photos"});
    FileUtils::SameRule rule;
    rule.excluded = &patterns;
    EXPECT_FALSE(FileUtils::items_match(path("left/Photos"), path("right/Photos"), {}, false, {}, nullptr, rule));
}

} // namespace
