// SPDX-License-Identifier: Apache-2.0
// The count with the right-hand side read ahead on a thread of its own: the
// same figures as one thread reading both sides, whatever the order in which
// the two sides' folders meet, and an end as prompt as before.
#include "engine/count.hpp"

#include "core/path_text.hpp"
#include "core/tree_reader.hpp"
#include "core/utf8_path.hpp"
#include "support/temp_tree.hpp"
#ifndef _WIN32
#include "engine/mounting_fixture.hpp"
#endif

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <latch>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace zembrill_test {
namespace {

using FileSync::CountResult;
using FileUtils::TreeReaderOptions;

class QuietProgress : public FileSync::CountProgress {
public:
    void counting() override {}
    void counted(const CountResult& so_far) override
    {
        if (on_counted) {
            on_counted(so_far);
        }
    }
    std::function<void(const CountResult&)> on_counted;
};

// The figures in one line, to compare whole counts at once.
std::string figures(const CountResult& r)
{
    return std::to_string(r.match_correct) + " up to date (" + std::to_string(r.match_correct_size) + "), " +
           std::to_string(r.match_incorrect) + " out of date (" + std::to_string(r.match_incorrect_size) + "), " +
           std::to_string(r.non_match) + " one-sided (" + std::to_string(r.non_match_size) + ")";
}

std::thread refuse_thread(const std::function<void()>&)
{
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

// How the right side is read: ahead with the usual bounds, ahead with room
// for a single folder (the reader waits at nearly every folder), or on the
// counting thread after a refused thread start.
struct Reading {
    const char* name;
    TreeReaderOptions options;
};

std::vector<Reading> readings()
{
    TreeReaderOptions tight;
    tight.most_folders = 1;
    tight.most_entries = 1;
    TreeReaderOptions refused;
    refused.starter = refuse_thread;
    return {{"ahead", {}}, {"one-folder-queue", tight}, {"thread-refused", refused}};
}

class CountAheadTest : public TempTree {
protected:
    void SetUp() override
    {
        TempTree::SetUp();
        build("left", {{"Photos/"}});
        build("right", {{"Photos/"}});
    }

    CountResult count(const TreeReaderOptions& reading, std::stop_token stop = {},
                      const std::string& right_left_out = {})
    {
        return FileSync::count_directory_comparison(path("left/Photos"), path("right/Photos"), progress_,
                                                    std::move(stop), right_left_out, reading);
    }

    QuietProgress progress_;
};

struct AheadCase {
    const char* name;
    std::vector<Entry> left;
    std::vector<Entry> right;
    std::string expected; // figures()
};

void PrintTo(const AheadCase& c, std::ostream* out) { *out << c.name; }

std::vector<Entry> in_photos(std::vector<Entry> entries)
{
    for (Entry& entry : entries) {
        entry.path = "Photos/" + entry.path;
    }
    return entries;
}

class AheadCases : public CountAheadTest, public ::testing::WithParamInterface<AheadCase> {};

TEST_P(AheadCases, SameFiguresHoweverTheRightIsRead)
{
    const AheadCase& c = GetParam();
    build("left", in_photos(c.left));
    build("right", in_photos(c.right));

    for (const Reading& reading : readings()) {
        const CountResult result = count(reading.options);
        EXPECT_EQ(figures(result), c.expected) << reading.name;
        EXPECT_FALSE(result.superseded) << reading.name;
    }
}

// A chain of folders `depth` deep below `top`, each with a file of 1 byte.
std::vector<Entry> chain(const std::string& top, int depth)
{
    std::vector<Entry> entries;
    std::string folder = top;
    for (int i = 0; i < depth; ++i) {
        folder += "d" + std::to_string(i) + "/";
        entries.push_back({folder + "f", 1});
    }
    return entries;
}

std::vector<Entry> with(std::vector<Entry> entries, const std::vector<Entry>& more)
{
    entries.insert(entries.end(), more.begin(), more.end());
    return entries;
}

INSTANTIATE_TEST_SUITE_P(
    Trees, AheadCases,
    ::testing::Values(
        // "b" lies on the right only, between "a" and "c" that both sides
        // have: counted with what is below it, and "c" still finds its copy.
        AheadCase{"RightOnlyFolderBetweenLeftFolders",
                  {{"a/x", 1}, {"c/y", 2}},
                  {{"a/x", 1}, {"b/z", 3}, {"b/deep/w", 4}, {"c/y", 2}},
                  "5 up to date (3), 0 out of date (0), 4 one-sided (7)"},
        // "b" is missing on the right; the right-only "c" and "d" after it
        // still count, and nothing of the left is matched against them.
        AheadCase{"LeftFolderMissingThenRightOnlyFolders",
                  {{"b/x", 1}, {"b/sub/x", 1}},
                  {{"c/y", 2}, {"c/sub/y", 2}, {"d/z", 3}},
                  "1 up to date (0), 0 out of date (0), 10 one-sided (9)"},
        // The other way round: right-only folders before a left-only one,
        // and a shared folder after both.
        AheadCase{"RightOnlyFoldersThenLeftFolderMissing",
                  {{"m/x", 1}, {"z/same", 5}},
                  {{"a/y", 2}, {"b/"}, {"z/same", 5}},
                  "3 up to date (5), 0 out of date (0), 5 one-sided (3)"},
        // A name that is a prefix of another: "a" and "a-b" and "a/b" must
        // not be mistaken for one another in the walk's order, nor what lies
        // in the right folder "r-s" (a left file's counterpart) for part of
        // the right-only "r".
        AheadCase{"NamesThatArePrefixes",
                  {{"a/b/f", 1}, {"a-b/f", 2}, {"ab/f", 3}, {"r-s", 6}},
                  {{"a/b/f", 1}, {"a/c/g", 4}, {"a-b/f", 7}, {"a-c/h", 5}, {"ab/f", 3}, {"r/q", 1}, {"r-s/t", 2}},
                  "7 up to date (4), 2 out of date (8), 6 one-sided (10)"},
        // Deep on both sides, the right a level deeper, with a right-only
        // folder at the bottom and a file that differs halfway down.
        AheadCase{"DeepTrees",
                  with(chain("deep/", 60), {{"deep/d0/d1/d2/d3/d4/d5/d6/d7/d8/d9/g", 2}}),
                  with(with(chain("deep/", 61), {{"deep/d0/d1/d2/d3/d4/d5/d6/d7/d8/d9/g", 3}}),
                       {{"deep/zz/last", 9}}),
                  "122 up to date (60), 1 out of date (2), 4 one-sided (10)"},
        // The right folder of a left file's name (measured as the folder it
        // is, never 4 bytes), and a right file of a left folder's name: what
        // lies below either is not the other's.
        AheadCase{"FolderFacingFile",
                  {{"x", 4}, {"y/in", 1}},
                  {{"x/in", 5}, {"x/sub/in", 5}, {"y", 1}},
                  "2 up to date (0), 1 out of date (4), 1 one-sided (1)"},
        // Many folders on each side, every other one shared: the reader
        // runs far ahead and waits for room.
        AheadCase{"ManyFoldersInterleaved",
                  [] {
                      std::vector<Entry> entries;
                      for (int i = 0; i < 100; i += 2) {
                          entries.push_back({"f" + std::to_string(i) + "/x", 1});
                      }
                      return entries;
                  }(),
                  [] {
                      std::vector<Entry> entries;
                      for (int i = 0; i < 100; ++i) {
                          entries.push_back({"f" + std::to_string(i) + "/x", 1});
                      }
                      return entries;
                  }(),
                  "101 up to date (50), 0 out of date (0), 100 one-sided (50)"}),
    [](const ::testing::TestParamInfo<AheadCase>& info) { return std::string(info.param.name); });

// The versions folder on the right is left out, with all below it, while a
// left folder of that name faces nothing.
TEST_F(CountAheadTest, LeavesTheRightVersionsFolderOut)
{
    build("left", {{"Photos/a", 1}, {"Photos/Versions/v", 2}});
    build("right", {{"Photos/a", 1}, {"Photos/Versions/v", 2}, {"Photos/Versions/old/w", 3}});

    for (const Reading& reading : readings()) {
        const CountResult result = count(reading.options, {}, "Versions");
        EXPECT_EQ(figures(result), "2 up to date (1), 0 out of date (0), 2 one-sided (2)") << reading.name;
    }
}

// Links on the right are never entered: a right-only link to a folder is one
// entry, and a left folder facing one has no counterpart below it.
TEST_F(CountAheadTest, RightLinksAreNotEntered)
{
    build("outside", {{"a", 1}, {"b", 2}});
    build("left", {{"Photos/shared/a", 1}});
    build("right", {{"Photos/"}});
    std::error_code error;
    std::filesystem::create_directory_symlink(FileUtils::to_path(path("outside")),
                                              FileUtils::to_path(path("right/Photos/shared")), error);
    std::filesystem::create_directory_symlink(FileUtils::to_path(path("outside")),
                                              FileUtils::to_path(path("right/Photos/extra")), error);
    if (error) {
        GTEST_SKIP() << "symbolic links not allowed here";
    }

    for (const Reading& reading : readings()) {
        const CountResult result = count(reading.options);
        EXPECT_EQ(figures(result), "2 up to date (0), 0 out of date (0), 2 one-sided (1)") << reading.name;
    }
}

// A left folder that goes after its parent was listed: what its right
// counterpart holds is one-sided, counted with all below it.
TEST_F(CountAheadTest, LeftFolderGoneCountsItsRightCounterpartAsOneSided)
{
    for (const Reading& reading : readings()) {
        build("left", {{"Photos/sub/x", 1}});
        build("right", {{"Photos/sub/x", 1}, {"Photos/sub/deep/y", 2}});
        progress_.on_counted = [&](const CountResult&) {
            std::filesystem::remove_all(FileUtils::to_path(path("left/Photos/sub")));
        };

        const CountResult result = count(reading.options);

        EXPECT_EQ(figures(result), "2 up to date (0), 0 out of date (0), 3 one-sided (3)") << reading.name;
    }
}

// A right folder that goes between the reader's listing and its opening has
// no counterpart, and the folder after it still finds its own.
TEST_F(CountAheadTest, RightFolderGoneBeforeItIsOpenedLeavesTheNextOneItsPlace)
{
    build("left", {{"Photos/b/x", 1}, {"Photos/c/y", 2}});
    build("right", {{"Photos/b/x", 1}, {"Photos/c/y", 2}});
    TreeReaderOptions reading;
    reading.entering = [&](const std::string& key) {
        if (key.empty()) {
            std::filesystem::remove_all(FileUtils::to_path(path("right/Photos/b")));
        }
    };

    const CountResult result = count(reading);

    EXPECT_EQ(figures(result), "4 up to date (2), 0 out of date (0), 1 one-sided (1)");
}

// A newer count arrives while the reader waits for room: the reader wakes,
// the count ends superseded and its thread is gone when it returns.
TEST_F(CountAheadTest, StopWhileTheReaderWaitsForRoomEndsPromptly)
{
    std::vector<Entry> right{{"Photos/a", 1}};
    for (int i = 0; i < 40; ++i) {
        right.push_back({"Photos/r" + std::to_string(i) + "/x", 1});
    }
    build("left", {{"Photos/a", 1}, {"Photos/b", 1}});
    build("right", right);
    std::latch reader_waits(1);
    std::atomic<bool> told{false};
    TreeReaderOptions reading;
    reading.most_folders = 2;
    reading.waiting = [&] {
        if (!told.exchange(true)) {
            reader_waits.count_down();
        }
    };
    std::stop_source newer_count;
    // The first figures come with the first left entry: the count holds
    // there until the reader has filled its room, then a newer count starts,
    // which the count meets at its second entry.
    progress_.on_counted = [&](const CountResult&) {
        reader_waits.wait();
        newer_count.request_stop();
    };

    auto done = std::async(std::launch::async, [&] { return count(reading, newer_count.get_token()); });
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        std::fputs("the count did not end after a stop while its reader waited\n", stderr);
        std::abort(); // its thread cannot be joined
    }

    EXPECT_TRUE(done.get().superseded);
    EXPECT_TRUE(told);
}

#ifndef _WIN32
class CountMountTest : public MountingTest {};

// Another mount on the right is no counterpart of a left folder (what lies
// below the left one has none), yet counts with all it holds where the right
// has it alone, itself or inside a right-only folder.
TEST_F(CountMountTest, RightMountsCountAsBefore)
{
    build("left", {{"Photos/usb/a", 1}});
    build("right", {{"Photos/"}});
    if (!mount_tmpfs("right/Photos/usb") || !mount_tmpfs("right/Photos/extra") ||
        !mount_tmpfs("right/Photos/old/usb")) {
        GTEST_SKIP() << "cannot mount a file system here";
    }
    build("right", {{"Photos/usb/a", 1}, {"Photos/extra/b", 2}, {"Photos/extra/sub/c", 3}, {"Photos/old/usb/d", 4}});

    for (const Reading& reading : readings()) {
        QuietProgress progress;
        const CountResult result = FileSync::count_directory_comparison(path("left/Photos"), path("right/Photos"),
                                                                        progress, {}, {}, reading.options);
        EXPECT_EQ(figures(result), "2 up to date (0), 0 out of date (0), 8 one-sided (10)") << reading.name;
    }
}
#endif

} // namespace
} // namespace zembrill_test
