// SPDX-License-Identifier: Apache-2.0
#include "engine/count.hpp"

#include "core/path_text.hpp"
#include "core/utf8_path.hpp"
#include "support/recorded_progress.hpp"
#include "support/temp_tree.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace zembrill_test {
namespace {

namespace fs = std::filesystem;
using Fact = RecordedProgress::Fact;
using Kind = RecordedProgress::Kind;

// A count's six figures: entries up to date, out of date and on one side
// only, each with its bytes.
std::string summary(int correct, std::uint64_t correct_size, int incorrect, std::uint64_t incorrect_size, int absent,
                    std::uint64_t absent_size)
{
    return std::to_string(correct) + " up to date (" + std::to_string(correct_size) + " bytes), " +
           std::to_string(incorrect) + " out of date (" + std::to_string(incorrect_size) + " bytes), " +
           std::to_string(absent) + " on one side (" + std::to_string(absent_size) + " bytes)";
}

std::string summary(const FileSync::CountResult& count)
{
    return summary(static_cast<int>(count.match_correct), count.match_correct_size,
                   static_cast<int>(count.match_incorrect), count.match_incorrect_size,
                   static_cast<int>(count.non_match), count.non_match_size);
}

class CountTest : public TempTree {
protected:
    void SetUp() override
    {
        TempTree::SetUp();
        build("left", {});
        build("right", {});
    }

    std::string left(const std::string& item) const { return FileUtils::join_path(path("left"), item); }
    std::string right(const std::string& item) const { return FileUtils::join_path(path("right"), item); }

    FileSync::CountResult count(const std::string& item, std::stop_token stop = {})
    {
        return FileSync::count_directory_comparison(left(item), right(item), progress_, std::move(stop));
    }

    // The same, with the right-hand side read as `reading` says.
    FileSync::CountResult count(const std::string& item, const FileUtils::TreeReaderOptions& reading)
    {
        return FileSync::count_directory_comparison(left(item), right(item), progress_, {}, {}, reading);
    }

    // Every entry under the folder with its size and time: the count must not
    // change any of it.
    std::map<std::string, std::string> snapshot() const
    {
        std::map<std::string, std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(FileUtils::to_path(root_))) {
            const auto time = entry.last_write_time().time_since_epoch().count();
            const auto size = entry.is_regular_file() ? entry.file_size() : 0;
            entries[entry.path().generic_string()] = std::to_string(size) + "@" + std::to_string(time);
        }
        return entries;
    }

    // The facts told so far.
    std::size_t told() const { return progress_.facts().size(); }

    RecordedProgress progress_;
};

struct CountCase {
    const char* name;
    std::vector<Entry> left;
    std::vector<Entry> right;
    const char* item;
    std::string summary;
};

void PrintTo(const CountCase& c, std::ostream* out) { *out << c.name; }

class CountCases : public CountTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountCases, TellsTheFinalFiguresAndStaysReadOnly)
{
    const CountCase& c = GetParam();
    build("left", c.left);
    build("right", c.right);
    const auto before = snapshot();

    const FileSync::CountResult result = count(c.item);

    EXPECT_EQ(summary(result), c.summary);
    EXPECT_FALSE(result.superseded);
    const std::vector<Kind> kinds = progress_.kinds();
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.front(), Kind::counting);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), Kind::counting), 1);
    EXPECT_EQ(snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Items, CountCases,
    ::testing::Values(
        CountCase{"FileEqualSizes", {{"a.txt", 5}}, {{"a.txt", 5}}, "a.txt", summary(1, 5, 0, 0, 0, 0)},
        CountCase{"FileDifferentSizes", {{"a.txt", 5}}, {{"a.txt", 7}}, "a.txt",
                  summary(0, 0, 1, 5, 0, 0)},
        CountCase{"FileLargerOnTheLeft", {{"a.txt", 7}}, {{"a.txt", 5}}, "a.txt",
                  summary(0, 0, 1, 7, 0, 0)},
        CountCase{"OnNeitherSide", {}, {}, "Photos/", summary(0, 0, 0, 0, 1, 0)},
        CountCase{"FileOnLeftOnly", {{"a.txt", 5}}, {}, "a.txt", summary(0, 0, 0, 0, 1, 0)},
        CountCase{"FileOnRightOnly", {}, {{"a.txt", 5}}, "a.txt", summary(0, 0, 0, 0, 1, 0)},
        // The item itself and each entry below it on the right, with the right's sizes.
        CountCase{"FolderOnRightOnly",
                  {},
                  {{"Photos/a.txt", 3}, {"Photos/sub/"}, {"Photos/sub/b.txt", 4}},
                  "Photos/",
                  summary(0, 0, 0, 0, 4, 7)},
        CountCase{"FolderOnLeftOnly",
                  {{"Photos/a.txt", 3}, {"Photos/sub/"}, {"Photos/sub/b.txt", 4}},
                  {},
                  "Photos/",
                  summary(0, 0, 0, 0, 4, 7)},
        // n identical entries and the item itself.
        CountCase{"IdenticalFolders",
                  {{"Photos/a.txt", 2}, {"Photos/sub/"}, {"Photos/sub/b.txt", 3}, {"Photos/sub/c/"}},
                  {{"Photos/a.txt", 2}, {"Photos/sub/"}, {"Photos/sub/b.txt", 3}, {"Photos/sub/c/"}},
                  "Photos/",
                  summary(5, 5, 0, 0, 0, 0)},
        CountCase{"OneSidedFilesOnBothSides",
                  {{"Photos/sub/l.txt", 10}},
                  {{"Photos/sub/r.txt", 20}},
                  "Photos/",
                  summary(2, 0, 0, 0, 2, 30)},
        // A folder only on the right, inside one on both sides, counts with
        // everything below it.
        CountCase{"RightOnlyFolderInsideASharedOne",
                  {{"Photos/a.txt", 1}},
                  {{"Photos/a.txt", 1}, {"Photos/extra/b.txt", 4}, {"Photos/extra/deep/c.txt", 5}},
                  "Photos/",
                  summary(2, 1, 0, 0, 4, 9)},
        // The left folder counts as up to date against the right file of its
        // name; what lies below it has no counterpart.
        CountCase{"LeftFolderFacingRightFile",
                  {{"Photos/x/"}, {"Photos/x/y.txt", 6}},
                  {{"Photos/x", 9}},
                  "Photos/",
                  summary(2, 0, 0, 0, 1, 6)},
        // Names are exact text: counted once in each walk.
        CountCase{"CaseOnlyDifference",
                  {{"Photos/a.txt", 3}},
                  {{"Photos/A.txt", 4}},
                  "Photos/",
                  summary(1, 0, 0, 0, 2, 7)},
        // Unlike the tree check, the count leaves no ".lock" file out.
        CountCase{"LockFilesCounted",
                  {{"Photos/.lockfile", 2}},
                  {{"Photos/.lockfile", 3}},
                  "Photos/",
                  summary(1, 0, 1, 2, 0, 0)}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

TEST_F(CountTest, TellsTheFiguresOnlyAtEachThreshold)
{
    std::vector<Entry> files;
    for (int i = 0; i < 300; ++i) {
        files.push_back({"Photos/f" + std::to_string(i), 1});
    }
    build("left", files);
    build("right", {{"Photos/"}});

    const FileSync::CountResult result = count("Photos/");

    std::vector<std::string> told;
    std::vector<std::int64_t> totals;
    for (const FileSync::CountResult& so_far : progress_.counts()) {
        told.push_back(summary(so_far));
        totals.push_back(so_far.total());
    }
    told.push_back(summary(result));
    EXPECT_EQ(told, (std::vector<std::string>{
                                           summary(1, 0, 0, 0, 1, 1),
                                           summary(1, 0, 0, 0, 123, 123),
                                           summary(1, 0, 0, 0, 246, 246),
                                           summary(1, 0, 0, 0, 300, 300),
                                       }));
    EXPECT_EQ(totals, (std::vector<std::int64_t>{2, 124, 247}));
}

struct SupersededCase {
    const char* name;
    std::vector<Entry> left;
    std::vector<Entry> right;
    const char* item;
    std::size_t bump_at; // the newer count starts as this fact is told
};

void PrintTo(const SupersededCase& c, std::ostream* out) { *out << c.name; }

class SupersededCount : public CountTest, public ::testing::WithParamInterface<SupersededCase> {};

TEST_P(SupersededCount, MakesNoChangeAfterItsCheck)
{
    const SupersededCase& c = GetParam();
    build("left", c.left);
    build("right", c.right);
    std::stop_source newer_count;
    std::size_t facts_at_bump = 0;
    progress_.hook = [&](const Fact&) {
        if (told() == c.bump_at) {
            newer_count.request_stop();
            facts_at_bump = told();
        }
    };

    const FileSync::CountResult result = count(c.item, newer_count.get_token());

    EXPECT_TRUE(result.superseded);
    ASSERT_NE(facts_at_bump, 0u);
    EXPECT_EQ(told(), facts_at_bump) << "nothing told after the newer count started";
}

std::vector<Entry> many_files(const std::string& folder, int n)
{
    std::vector<Entry> files;
    for (int i = 0; i < n; ++i) {
        files.push_back({folder + "f" + std::to_string(i), 2});
    }
    return files;
}

INSTANTIATE_TEST_SUITE_P(
    Counts, SupersededCount,
    ::testing::Values(
        // Checked after the next left entry.
        SupersededCase{"DuringTheLeftWalk", many_files("Photos/", 30), {{"Photos/"}}, "Photos/", 1},
        SupersededCase{"AfterTheFirstRefresh", many_files("Photos/", 300), many_files("Photos/", 300), "Photos/", 2},
        // Checked at the end, before the status and the final summary.
        SupersededCase{"FileItem", {{"a.txt", 5}}, {{"a.txt", 5}}, "a.txt", 1},
        SupersededCase{"RightOnlyItem", {}, many_files("Photos/", 3), "Photos/", 1}),
    [](const ::testing::TestParamInfo<SupersededCase>& info) { return std::string(info.param.name); });

TEST_F(CountTest, OlderCountGivesWayWhileTheNewerOneFinishes)
{
    build("left", {{"Photos/a.txt", 5}, {"Photos/b.txt", 5}});
    build("right", {{"Photos/a.txt", 5}, {"Photos/b.txt", 5}});
    std::stop_source older;
    progress_.hook = [&](const Fact& fact) {
        if (fact.kind == Kind::counted) {
            older.request_stop(); // the newer count starts
        }
    };
    EXPECT_TRUE(count("Photos/", older.get_token()).superseded);
    const auto stale_facts = told();
    progress_.hook = {};

    const FileSync::CountResult newer = count("Photos/");

    EXPECT_FALSE(newer.superseded);
    EXPECT_GT(told(), stale_facts);
    EXPECT_EQ(summary(newer), summary(3, 10, 0, 0, 0, 0));
}

// An entry removed while the count runs counts as not present, with no bytes
// of its own, and the count still reaches its normal end.
enum class Vanish : std::uint8_t {
    after_first_file, // once the first file is counted
    ahead_listed,     // the right's, between the reader's listing and its questions
};

struct VanishCase {
    const char* name;
    const char* side; // whose two files vanish
    Vanish when;
    bool one_thread; // the reader's thread refused: both sides read by the count's
    std::string summary;
};

void PrintTo(const VanishCase& c, std::ostream* out) { *out << c.name; }

class VanishingEntry : public CountTest, public ::testing::WithParamInterface<VanishCase> {};

TEST_P(VanishingEntry, CountsAsNotPresent)
{
    const VanishCase& c = GetParam();
    build("left", {{"Photos/a.txt", 5}, {"Photos/b.txt", 5}});
    build("right", {{"Photos/a.txt", 5}, {"Photos/b.txt", 5}});
    const auto remove_both = [&] {
        fs::remove(FileUtils::to_path(path(std::string(c.side) + "/Photos/a.txt")));
        fs::remove(FileUtils::to_path(path(std::string(c.side) + "/Photos/b.txt")));
    };
    FileUtils::TreeReaderOptions reading;
    if (c.when == Vanish::after_first_file) {
        // The first figures are told after the first file; the second file
        // is then listed on both sides but measured after it went (the
        // right's: when the count's thread reads the right too).
        progress_.hook = [&](const Fact&) {
            if (told() == 2) {
                remove_both();
            }
        };
    } else {
        reading.listed = [&](const std::string& key) {
            if (key.empty()) {
                remove_both();
            }
        };
    }
    if (c.one_thread) {
        reading.starter = [](const std::function<void()>&) -> std::thread {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        };
    }

    const FileSync::CountResult result = count("Photos/", reading);

    EXPECT_FALSE(result.superseded);
    EXPECT_EQ(summary(result), c.summary);
}

INSTANTIATE_TEST_SUITE_P(
    Sides, VanishingEntry,
    ::testing::Values(VanishCase{"Left", "left", Vanish::after_first_file, false,
                                 summary(2, 5, 0, 0, 1, 0)},
                      VanishCase{"LeftOnOneThread", "left", Vanish::after_first_file, true,
                                 summary(2, 5, 0, 0, 1, 0)},
                      // Still on the left: its bytes are the left file's.
                      VanishCase{"RightOnOneThread", "right", Vanish::after_first_file, true,
                                 summary(2, 5, 0, 0, 1, 5)},
                      // Read ahead, the right is measured before the left
                      // gets there: both files went before their questions.
                      VanishCase{"RightReadAhead", "right", Vanish::ahead_listed, false,
                                 summary(1, 0, 0, 0, 2, 10)}),
    [](const ::testing::TestParamInfo<VanishCase>& info) { return std::string(info.param.name); });

TEST_F(CountTest, VanishedLeftFolderEndsNormally)
{
    build("left", {{"Photos/sub/"}, {"Photos/sub/deep/"}, {"Photos/sub/deep/x.txt", 4}});
    build("right", {{"Photos/"}});
    // The folder was counted from its parent's listing; its own listing then fails.
    progress_.hook = [&](const Fact&) {
        if (told() == 2) {
            fs::remove_all(FileUtils::to_path(path("left/Photos/sub")));
        }
    };

    const FileSync::CountResult result = count("Photos/");

    EXPECT_FALSE(result.superseded);
    EXPECT_EQ(summary(result), summary(1, 0, 0, 0, 1, 0));
}

} // namespace
} // namespace zembrill_test

namespace zembrill_test {
namespace {

// The count sees what the mirror copies: a left link to a folder is counted
// with everything under it, so a copy made of it counts as up to date.
TEST_F(CountTest, FollowsLeftLinksToFolders)
{
    build("outside", {{"a.txt", 3}, {"deep/b.txt", 4}});
    build("right", {{"Photos/link/a.txt", 3}, {"Photos/link/deep/b.txt", 4}});
    std::error_code error;
    fs::create_directories(FileUtils::to_path(path("left/Photos")));
    fs::create_directory_symlink(FileUtils::to_path(path("outside")), FileUtils::to_path(path("left/Photos/link")),
                                 error);
    if (error) {
        GTEST_SKIP() << "symbolic links not allowed here";
    }

    const FileSync::CountResult result = count("Photos/");

    EXPECT_EQ(result.match_correct, 5); // the item, link, a.txt, deep, deep/b.txt
    EXPECT_EQ(result.match_correct_size, 7u);
    EXPECT_EQ(result.non_match, 0);
}

// A dangling right-hand link is no copy of the left file it faces (the
// mirror replaces it): the file counts as on one side only, whether the
// right side is read ahead on its own thread or beside the left walk.
TEST_F(CountTest, ADanglingRightLinkIsNoPresentEntry)
{
    build("left", {{"Photos/a.txt", 3}});
    build("right", {{"Photos/"}});
    std::error_code error;
    fs::create_symlink(FileUtils::to_path(path("nowhere/a.txt")), FileUtils::to_path(path("right/Photos/a.txt")),
                       error);
    if (error) {
        GTEST_SKIP() << "symbolic links not allowed here";
    }
    FileUtils::TreeReaderOptions alone;
    alone.starter = [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    for (const bool ahead : {true, false}) {
        const FileSync::CountResult result = ahead ? count("Photos/") : count("Photos/", alone);

        EXPECT_EQ(result.match_correct, 1) << ahead; // the item itself
        EXPECT_EQ(result.match_incorrect, 0) << ahead;
        EXPECT_EQ(result.non_match, 1) << ahead; // a.txt
        EXPECT_EQ(result.non_match_size, 3U) << ahead;
    }
}

} // namespace
} // namespace zembrill_test
