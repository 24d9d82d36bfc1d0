// SPDX-License-Identifier: Apache-2.0
// What a mirror judges before its first write: a mass change, the copy
// drive's free space, and another run into the same copy.
#include "core/fs_error.hpp"
#include "core/utf8_path.hpp"
#include "engine/mirror.hpp"
#include "support/recorded_progress.hpp"
#include "support/temp_tree.hpp"

#ifndef _WIN32
#include <sys/mount.h>
#endif

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <latch>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace zembrill_test {
namespace {

namespace fs = std::filesystem;
using FileUtils::RunErrc;

// Every file and folder below a folder, with its size: what a refused run
// must leave as it was.
std::vector<std::pair<std::string, std::uintmax_t>> tree_of(const std::string& folder)
{
    std::vector<std::pair<std::string, std::uintmax_t>> entries;
    for (const auto& entry : fs::recursive_directory_iterator(FileUtils::to_path(folder))) {
        const std::string relative = fs::relative(entry.path(), FileUtils::to_path(folder)).generic_string();
        entries.emplace_back(relative, entry.is_regular_file() ? entry.file_size() : 0);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::vector<Entry> files(const std::string& prefix, int count, std::uint64_t size)
{
    std::vector<Entry> entries;
    for (int i = 0; i < count; ++i) {
        entries.push_back({prefix + std::to_string(i), size});
    }
    return entries;
}

std::vector<Entry> joined(std::vector<Entry> a, const std::vector<Entry>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class MirrorGuardsTest : public TempTree {
protected:
    FileSync::MirrorResult mirror(const FileSync::MirrorOptions& options, const std::string& left = "left")
    {
        return FileSync::sync_directories(path(left), path("right"), progress_, options);
    }

    // Thresholds small enough for a few files.
    static FileSync::MirrorOptions small_guard()
    {
        FileSync::MirrorOptions options;
        options.mass_least = 5;
        return options;
    }

    RecordedProgress progress_;
};

// One run's trees and options, and what the guard makes of it.
struct MassCase {
    const char* name;
    std::vector<Entry> left;
    std::vector<Entry> right;
    std::function<void(FileSync::MirrorOptions&)> options;
    bool refused;
    std::int64_t right_files;
    std::int64_t deleted;
    std::int64_t replaced;
};

void PrintTo(const MassCase& c, std::ostream* out)
{
    *out << c.name;
}

class MassChange : public MirrorGuardsTest, public ::testing::WithParamInterface<MassCase> {};

const auto keep = [](FileSync::MirrorOptions&) {};

// Ten files on the copy; the source holds `kept` of them as they are.
std::vector<Entry> ten_right() { return files("f", 10, 3); }

const MassCase mass_cases[] = {
    {"EmptySourceDeletesAll", {}, ten_right(), keep, true, 10, 10, 0},
    {"HalfIsNotMoreThanHalf", files("f", 5, 3), ten_right(), keep, false, 10, 5, 0},
    {"SixOfTenDeleted", files("f", 4, 3), ten_right(), keep, true, 10, 6, 0},
    // Ransomware's rewrite: the same names, every size another.
    {"EveryFileReplaced", files("f", 10, 9), ten_right(), keep, true, 10, 0, 10},
    {"FewerThanTheLeastAreNotAsked", {}, files("f", 4, 3), keep, false, 4, 4, 0},
    // A folder of the copy the source lacks: its files count, not the folder.
    {"FilesInsideADeletedFolderCount", files("f", 2, 3),
     joined(files("f", 2, 3), files("Photos_de_famille/p", 8, 3)), keep, true, 10, 8, 0},
    {"TurnedOffForTheRun", {}, ten_right(), [](FileSync::MirrorOptions& o) { o.mass_guard = false; }, false, 10,
     10, 0},
    {"WithinTheAbsoluteLimit", {}, ten_right(), [](FileSync::MirrorOptions& o) { o.max_delete = 10; }, false, 10,
     10, 0},
    {"AboveTheAbsoluteLimit", files("f", 7, 3), ten_right(), [](FileSync::MirrorOptions& o) { o.max_delete = 2; },
     true, 10, 3, 0},
    {"TheAbsoluteLimitHoldsWithTheGuardOff", files("f", 7, 3), ten_right(),
     [](FileSync::MirrorOptions& o) {
         o.max_delete = 2;
         o.mass_guard = false;
     },
     true, 10, 3, 0},
    {"AskedAndAllowed", {}, ten_right(),
     [](FileSync::MirrorOptions& o) { o.confirm_mass_change = [](const FileSync::PlannedChange&) { return true; }; },
     false, 10, 10, 0},
    {"AskedAndCancelled", {}, ten_right(),
     [](FileSync::MirrorOptions& o) { o.confirm_mass_change = [](const FileSync::PlannedChange&) { return false; }; },
     true, 10, 10, 0},
    // A dry run is judged as the run would be: it answers what the run would do.
    {"ADryRunIsJudgedToo", {}, ten_right(), [](FileSync::MirrorOptions& o) { o.dry_run = true; }, true, 10, 10, 0},
};

TEST_P(MassChange, IsJudgedBeforeTheFirstWrite)
{
    const MassCase& c = GetParam();
    build("left", c.left);
    build("right", c.right);
    const auto before = tree_of(path("right"));
    FileSync::MirrorOptions options = small_guard();
    c.options(options);

    const FileSync::MirrorResult result = mirror(options);

    EXPECT_EQ(result.planned_change.right_files, c.right_files);
    EXPECT_EQ(result.planned_change.files_deleted, c.deleted);
    EXPECT_EQ(result.planned_change.files_replaced, c.replaced);
    EXPECT_EQ(result.planned_change.max_delete, options.max_delete) << "the limit the change was held to";
    EXPECT_EQ(result.refused, c.refused) << failure_line(result.failure);
    if (c.refused) {
        EXPECT_EQ(result.failure.error, make_error_code(RunErrc::mass_change_refused));
        EXPECT_EQ(tree_of(path("right")), before) << "a refused run wrote";
        EXPECT_EQ(result.files_copied + result.entries_deleted, 0);
    } else if (!options.dry_run) {
        EXPECT_TRUE(result.completed) << failure_line(result.failure);
        EXPECT_EQ(result.entries_deleted + result.files_copied, c.deleted + c.replaced)
            << "only deletions and replacements in these trees";
    }
}

INSTANTIATE_TEST_SUITE_P(Guard, MassChange, ::testing::ValuesIn(mass_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MirrorGuardsTest, TheQuestionHasBothFiguresAndTheRefusalSaysThem)
{
    build("left", files("f", 1, 3));
    build("right", joined(files("f", 1, 9), files("old", 7, 3)));
    FileSync::MirrorOptions options = small_guard();
    options.versions.folder = path("right/.versions");
    std::vector<FileSync::PlannedChange> asked;
    options.confirm_mass_change = [&](const FileSync::PlannedChange& change) {
        asked.push_back(change);
        return false;
    };

    const FileSync::MirrorResult result = mirror(options);

    ASSERT_EQ(asked.size(), 1U);
    EXPECT_EQ(asked[0].files_deleted, 7);
    EXPECT_EQ(asked[0].files_replaced, 1);
    EXPECT_EQ(asked[0].right_files, 8);
    EXPECT_TRUE(asked[0].versions);
    // The refusal names the copy, with the figures judged.
    EXPECT_EQ(result.failure.error, make_error_code(RunErrc::mass_change_refused));
    EXPECT_EQ(result.failure.path, path("right"));
    EXPECT_EQ(result.planned_change.files_deleted, 7);
    EXPECT_EQ(result.planned_change.files_replaced, 1);
    EXPECT_EQ(result.planned_change.right_files, 8);
    EXPECT_TRUE(result.planned_change.versions);
    EXPECT_FALSE(result.planned_change.max_delete);
    EXPECT_FALSE(fs::exists(FileUtils::to_path(path("right/.versions"))));
}

// Two mirrors into one copy: the second, started while the first waits at
// its first write, is refused and writes nothing; once the first is over,
// the copy is free again.
TEST_F(MirrorGuardsTest, ASecondRunIntoTheSameCopyIsRefused)
{
    build("left", {{"a.txt", 4}});
    build("other", {{"b.txt", 5}});
    build("right", {});
    std::latch first_holds(1);
    std::latch second_done(1);
    FileSync::MirrorOptions holding;
    bool held = false;
    holding.on_action = [&](const FileSync::PlannedAction&) {
        if (!held) {
            held = true;
            first_holds.count_down();
            second_done.wait();
        }
    };
    FileSync::MirrorResult first;
    RecordedProgress first_progress;
    std::thread run([&] { first = FileSync::sync_directories(path("left"), path("right"), first_progress, holding); });
    first_holds.wait();

    const FileSync::MirrorResult second = mirror({}, "other");
    second_done.count_down();
    run.join();

    EXPECT_TRUE(second.refused);
    EXPECT_EQ(second.failure.error, make_error_code(RunErrc::copy_in_use));
    EXPECT_EQ(second.failure.path, path("right"));
    EXPECT_TRUE(first.completed) << failure_line(first.failure);
    EXPECT_EQ(names_in("right"), std::vector<std::string>{"a.txt"});

    const FileSync::MirrorResult third = mirror({}, "other");
    EXPECT_TRUE(third.completed) << failure_line(third.failure);
    EXPECT_EQ(names_in("right"), std::vector<std::string>{"b.txt"});
}

#ifndef _WIN32
// A copy drive of 4 MiB.
class FreeSpaceTest : public MirrorGuardsTest {
protected:
    void SetUp() override
    {
        MirrorGuardsTest::SetUp();
        build("left", {});
        build("right", {});
        if (::mount("tmpfs", path("right").c_str(), "tmpfs", 0, "size=4m") != 0) {
            GTEST_SKIP() << "mounting is not allowed here";
        }
        mounted_ = true;
    }
    void TearDown() override
    {
        if (mounted_) {
            ::umount2(path("right").c_str(), MNT_DETACH);
        }
        MirrorGuardsTest::TearDown();
    }
    bool mounted_ = false;
};

struct SpaceCase {
    const char* name;
    std::vector<Entry> left;
    std::vector<Entry> right;
    bool refused;
    std::uint64_t to_write;
};

void PrintTo(const SpaceCase& c, std::ostream* out)
{
    *out << c.name;
}

class FreeSpace : public FreeSpaceTest, public ::testing::WithParamInterface<SpaceCase> {};

constexpr std::uint64_t mib = 1024 * 1024;

const SpaceCase space_cases[] = {
    {"NewFilesThatFit", {{"a", mib}, {"b", mib}}, {}, false, 2 * mib},
    {"NewFilesThatDoNot", {{"a", 3 * mib}, {"b", 2 * mib}}, {}, true, 5 * mib},
    // The new copy is written while the old one stands.
    {"AReplacementNeedsRoomBesideItsOldCopy", {{"a", 2 * mib + 1}}, {{"a", 2 * mib}}, true, 2 * mib + 1},
    // Deletions come after the copies: they make no room for them.
    {"DeletionsMakeNoRoom", {{"a", 3 * mib}}, {{"old", 2 * mib}}, true, 3 * mib},
    {"FilesUpToDateNeedNoRoom", {{"a", 2 * mib}, {"b", mib}}, {{"a", 2 * mib}}, false, mib},
};

TEST_P(FreeSpace, IsJudgedBeforeTheFirstWrite)
{
    const SpaceCase& c = GetParam();
    build("left", c.left);
    build("right", c.right);
    const auto before = tree_of(path("right"));

    const FileSync::MirrorResult result = mirror({});

    EXPECT_EQ(result.planned_change.bytes_to_write, c.to_write);
    EXPECT_GT(result.planned_change.bytes_free, 0U);
    EXPECT_LE(result.planned_change.bytes_free, 4 * mib);
    EXPECT_EQ(result.refused, c.refused) << failure_line(result.failure);
    if (c.refused) {
        EXPECT_EQ(result.failure.error, make_error_code(RunErrc::not_enough_space));
        EXPECT_EQ(result.failure.path, path("right"));
        EXPECT_EQ(tree_of(path("right")), before) << "a refused run wrote";
    } else {
        EXPECT_TRUE(result.completed) << failure_line(result.failure);
    }
}

INSTANTIATE_TEST_SUITE_P(Guard, FreeSpace, ::testing::ValuesIn(space_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FreeSpaceTest, TheSentenceGivesBothFiguresAndTheCheckCanBeTurnedOff)
{
    build("left", {{"a", 5 * mib}});

    const FileSync::MirrorResult refused = mirror({});
    EXPECT_EQ(refused.failure.error, make_error_code(RunErrc::not_enough_space));
    EXPECT_EQ(refused.planned_change.bytes_to_write, 5 * mib);
    EXPECT_EQ(refused.planned_change.bytes_free, 4 * mib) << "the room of the copy's drive";

    FileSync::MirrorOptions unchecked;
    unchecked.check_space = false;
    const FileSync::MirrorResult result = mirror(unchecked);
    EXPECT_FALSE(result.refused);
    EXPECT_EQ(result.files_skipped, 1); // the drive filled: the file failed as it was copied
}

// A copy folder the run makes holds nothing: its room is that of the folder it goes in.
TEST_F(FreeSpaceTest, ACopyFolderToBeMadeIsJudgedOnTheDriveItGoesOn)
{
    build("left", {{"Docs/a", 5 * mib}});
    const FileSync::MirrorResult result =
        FileSync::sync_directories(path("left/Docs"), path("right/Docs"), progress_, {});
    EXPECT_EQ(result.failure.error, make_error_code(RunErrc::not_enough_space));
    EXPECT_TRUE(names_in("right").empty());
}
#endif

} // namespace
} // namespace zembrill_test
