// SPDX-License-Identifier: Apache-2.0
// What the left holds under another name or in another folder is renamed on
// the copy instead of written again; every case ends as the plain run ends.
#include "core/path_text.hpp"
#include "core/utf8_path.hpp"
#include "engine/mirror.hpp"
#include "support/recorded_progress.hpp"
#include "support/temp_tree.hpp"

#ifndef _WIN32
#include "engine/mounting_fixture.hpp"
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stop_token>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace zembrill_test {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
using MoveBase = TempTree;
#else
using MoveBase = MountingTest;
#endif

// A progress that lets a test act at two points of a run: once the plan is
// judged (the moves found, nothing written yet), and at each entry.
class HookedProgress : public RecordedProgress {
public:
    std::function<void()> on_transferring;
    std::function<void(const FileSync::EntryInHand&)> on_entry;

    void transferring(const FileSync::MirrorFigures&) override
    {
        if (on_transferring) {
            on_transferring();
        }
    }
    void entry(const FileSync::EntryInHand& entry) override
    {
        RecordedProgress::entry(entry);
        if (on_entry) {
            on_entry(entry);
        }
    }
};

class MoveTest;

struct Moved {
    std::string from; // below the right item, '/' between names
    std::string to;
};

struct MoveCase {
    const char* name;
    std::vector<Entry> before; // the left tree, mirrored once
    // What the user did on the left since: each entry renamed (its folder made).
    std::vector<std::pair<std::string, std::string>> renames;
    std::vector<Moved> moved; // what the run moves on the copy
    FileUtils::Compare compare = FileUtils::Compare::size;
    // Run on both sides before the second mirror (`base` holds left and
    // right); false: the test cannot run here.
    std::function<bool(MoveTest& test, const std::string& base)> prepare = {};
    // Run on the side with moves only, once the plan is judged.
    std::function<void(MoveTest& test, const std::string& base)> meanwhile = {};
    bool stop_at_move = false; // a stop asked for as the first move is made; then a run to the end
    bool one_time = false;     // every file of the tree has one modification time
    bool exact = true;         // the copy ends exactly as the left (else as the plain run leaves it)
    std::vector<std::string> patterns = {}; // what the second mirror leaves out
};

void PrintTo(const MoveCase& row, std::ostream* out)
{
    *out << row.name;
}

// Trees of files whose contents tell one from another, and a look at them.
class MoveFixture : public MoveBase {
public:
#ifndef _WIN32
    bool mount_at(const std::string& relative) { return mount_tmpfs(relative); }
#endif
    // Moves a left file's modification time on.
    void later(const std::string& relative, int seconds) const
    {
        const fs::path file = FileUtils::to_path(path(relative));
        fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(seconds));
    }

    // Folds a relative path into the platform's style.
    std::string at(const std::string& base, const std::string& relative) const
    {
        return path(base + "/" + relative);
    }

    // A file of `size` bytes whose contents tell it from any other of its size.
    void write_named(const std::string& relative, std::uint64_t size) const
    {
        const fs::path file = FileUtils::to_path(path(relative));
        fs::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        const std::size_t seed = std::hash<std::string>{}(fs::path(relative).filename().string());
        for (std::uint64_t i = 0; i < size; ++i) {
            out.put(static_cast<char>('a' + (seed + i * 7) % 26));
        }
    }

    // Every entry below `relative`: a folder with "/", a file with its size,
    // its contents' hash and (with times) its modification time.
    std::map<std::string, std::string> tree_of(const std::string& relative, bool times) const
    {
        std::map<std::string, std::string> entries;
        const fs::path top = FileUtils::to_path(path(relative));
        for (const auto& entry : fs::recursive_directory_iterator(top)) {
            std::string name = FileUtils::to_utf8(entry.path().lexically_relative(top));
            std::replace(name.begin(), name.end(), '\\', '/');
            if (entry.is_directory()) {
                entries[name + "/"] = "";
                continue;
            }
            std::string described = std::to_string(entry.file_size()) + " " +
                                    std::to_string(std::hash<std::string>{}(read_file(relative + "/" + name)));
            if (times) {
                described += " " + std::to_string(entry.last_write_time().time_since_epoch().count() / 1000000000);
            }
            entries[name] = described;
        }
        return entries;
    }

    FileSync::MirrorResult mirror_side(const std::string& base, bool moves, HookedProgress& progress,
                                       const std::function<void(FileSync::MirrorOptions&)>& adjust = {})
    {
        FileSync::MirrorOptions options;
        options.moves = moves;
        options.mass_guard = false; // a tree this small is changed nearly whole
        options.stop = stop_.get_token();
        if (adjust) {
            adjust(options);
        }
        return FileSync::sync_directories(at(base, "left"), at(base, "right"), progress, options);
    }

    std::stop_source stop_;
};

class MoveTest : public MoveFixture, public ::testing::WithParamInterface<MoveCase> {
public:
    FileSync::MirrorResult mirror_side(const std::string& base, bool moves, HookedProgress& progress)
    {
        return MoveFixture::mirror_side(base, moves, progress, [this](FileSync::MirrorOptions& options) {
            options.rule.compare = GetParam().compare;
            if (!GetParam().patterns.empty()) {
                patterns_ = FileUtils::ExcludePatterns(GetParam().patterns);
                options.rule.excluded = &patterns_;
            }
        });
    }

    FileUtils::ExcludePatterns patterns_;

    // Both sides as the case starts: the left built and mirrored, then
    // changed as the user changed it.
    void start(const std::string& base)
    {
        const MoveCase& row = GetParam();
        for (const Entry& entry : row.before) {
            if (entry.path.ends_with('/')) {
                fs::create_directories(FileUtils::to_path(at(base, "left/" + entry.path)));
            } else {
                write_named(base + "/left/" + entry.path, entry.size);
            }
        }
        // Every file a time of its own, so that only the rows that say so share one.
        fs::file_time_type time = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
        for (const Entry& entry : row.before) {
            if (!entry.path.ends_with('/')) {
                fs::last_write_time(FileUtils::to_path(at(base, "left/" + entry.path)), time);
                if (!row.one_time) {
                    time += std::chrono::seconds(10);
                }
            }
        }
        fs::create_directories(FileUtils::to_path(at(base, "right")));
        HookedProgress first;
        ASSERT_TRUE(mirror_side(base, false, first).completed);
        for (const auto& [from, to] : row.renames) {
            const fs::path target = FileUtils::to_path(at(base, "left/" + to));
            fs::create_directories(target.parent_path());
            fs::rename(FileUtils::to_path(at(base, "left/" + from)), target);
        }
    }
};

TEST_P(MoveTest, EndsAsThePlainRunEnds)
{
    const MoveCase& row = GetParam();
    start("plain");
    start("moves");
    if (row.prepare && (!row.prepare(*this, "plain") || !row.prepare(*this, "moves"))) {
        GTEST_SKIP() << "cannot prepare this case here (a mount)";
    }

    HookedProgress plain_progress;
    const FileSync::MirrorResult plain = mirror_side("plain", false, plain_progress);
    EXPECT_EQ(plain.entries_moved, 0);

    HookedProgress progress;
    progress.on_transferring = [&] {
        if (row.meanwhile) {
            row.meanwhile(*this, "moves");
        }
    };
    if (row.stop_at_move) {
        progress.on_entry = [&](const FileSync::EntryInHand& entry) {
            if (entry.verb == FileSync::EntryVerb::moving) {
                stop_.request_stop();
            }
        };
    }
    const FileSync::MirrorResult result = mirror_side("moves", true, progress);
    EXPECT_EQ(result.entries_moved, static_cast<std::int64_t>(row.moved.size()));
    std::vector<std::pair<std::string, std::string>> told;
    for (const FileSync::EntryInHand& entry : progress.entries()) {
        if (entry.verb == FileSync::EntryVerb::moving) {
            told.emplace_back(FileUtils::relative_path(entry.source, at("moves", "right")),
                              FileUtils::relative_path(entry.destination, at("moves", "right")));
        }
    }
    std::vector<std::pair<std::string, std::string>> expected;
    for (const Moved& move : row.moved) {
        expected.emplace_back(FileUtils::relative_path(at("moves", "right/" + move.from), at("moves", "right")),
                              FileUtils::relative_path(at("moves", "right/" + move.to), at("moves", "right")));
    }
    std::sort(told.begin(), told.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(told, expected);
    // What is moved is neither deleted nor copied.
    EXPECT_EQ(result.planned_change.files_deleted + result.planned_change.files_moved,
              plain.planned_change.files_deleted);
    if (row.meanwhile) {
        EXPECT_GT(result.planned_change.files_moved, 0) << "found, then refused";
    }
    if (row.stop_at_move) {
        EXPECT_FALSE(result.completed);
        EXPECT_NE(tree_of("moves/right", false), tree_of("plain/right", false)) << "stopped before the copy";
        stop_ = std::stop_source();
        HookedProgress again;
        const FileSync::MirrorResult rest = mirror_side("moves", true, again);
        EXPECT_TRUE(rest.completed);
    } else {
        EXPECT_EQ(result.completed, plain.completed);
        // A move found and then refused is copied after all.
        const std::int64_t moved_files = row.moved.empty() ? 0 : result.planned_change.files_moved;
        EXPECT_EQ(result.files_copied + moved_files, plain.files_copied) << "a file moved is one not copied";
    }
    const bool times = row.compare == FileUtils::Compare::time;
    EXPECT_EQ(tree_of("moves/right", times), tree_of("plain/right", times));
    if (row.exact) {
        EXPECT_EQ(tree_of("moves/right", times), tree_of("plain/left", times)) << "an exact copy";
    }
}

std::vector<MoveCase> move_cases()
{
    constexpr std::uint64_t mib = std::uint64_t{1} << 20;
    std::vector<MoveCase> cases = {
        {"renamed_top_folder",
         {{"Photos 2024/a.jpg", 3000}, {"Photos 2024/trip/b.jpg", 5000}, {"Photos 2024/trip/c.jpg", 0}, {"keep.txt", 7}},
         {{"Photos 2024", "2024 Photos"}},
         {{"Photos 2024", "2024 Photos"}}},
        {"folder_moved_one_level_down",
         {{"Videos/x.mp4", 7000}, {"Videos/y.txt", 10}, {"Videos/empty/"}},
         {{"Videos", "Archive/Videos"}},
         {{"Videos", "Archive/Videos"}}},
        {"folder_moved_up_out_of_another",
         {{"old/deep/Music/a.flac", 4000}, {"old/deep/Music/b.flac", 4100}, {"old/deep/other.txt", 3}},
         {{"old/deep/Music", "Music"}},
         {{"old/deep/Music", "Music"}}},
        // Not the same tree: copied whole, as before.
        {"folder_renamed_and_one_file_changed",
         {{"Photos/a.jpg", 3000}, {"Photos/b.jpg", 4000}},
         {{"Photos", "Pictures"}},
         {},
         FileUtils::Compare::size,
         [](MoveTest& test, const std::string& base) {
             test.write_named(base + "/left/Pictures/b.jpg", 4500);
             return true;
         }},
        {"two_identical_folders_renamed",
         {{"A/f.bin", 2000}, {"A/g.bin", 10}, {"B/f.bin", 2000}, {"B/g.bin", 10}},
         {{"A", "A2"}, {"B", "B2"}},
         {},
         FileUtils::Compare::size,
         {},
         {},
         false,
         true},
        // The same name moves at any size; another name from 1 MiB on; a
        // small file under another name is copied.
        {"files_moved_between_folders",
         {{"docs/report.txt", 500}, {"docs/film.mkv", mib + 1}, {"docs/note.txt", 12}, {"docs/stays.txt", 3}},
         {{"docs/report.txt", "done/report.txt"}, {"docs/film.mkv", "films/holiday.mkv"}, {"docs/note.txt", "done/memo.txt"}},
         {{"docs/report.txt", "done/report.txt"}, {"docs/film.mkv", "films/holiday.mkv"}}},
        {"two_files_of_one_size_and_time",
         {{"a/one.bin", 2 * mib}, {"a/two.bin", 2 * mib}},
         {{"a/one.bin", "b/first.bin"}, {"a/two.bin", "b/second.bin"}},
         {},
         FileUtils::Compare::size,
         {},
         {},
         false,
         true},
        {"renamed_folder_by_time",
         {{"Photos/a.jpg", 3000}, {"Photos/b.jpg", 4000}},
         {{"Photos", "Pictures"}},
         {{"Photos", "Pictures"}},
         FileUtils::Compare::time},
        // The same names and sizes, one time changed: not the same by the rule.
        {"renamed_folder_one_time_changed",
         {{"Photos/a.jpg", 3000}, {"Photos/b.jpg", 4000}},
         {{"Photos", "Pictures"}},
         {},
         FileUtils::Compare::time,
         [](MoveTest& test, const std::string& base) {
             test.later(base + "/left/Pictures/b.jpg", 100);
             return true;
         }},
        // The name taken on the copy once the moves were found: the move
        // replaces nothing, and the folder is copied.
        {"target_taken_meanwhile",
         {{"Photos 2024/a.jpg", 3000}, {"Photos 2024/b.jpg", 5000}},
         {{"Photos 2024", "2024 Photos"}},
         {},
         FileUtils::Compare::size,
         {},
         [](MoveTest& test, const std::string& base) { test.write_named(base + "/right/2024 Photos/b.jpg", 12); }},
        // The stop comes as the folder is moved: the new file beside it is
        // copied by the next run.
        {"stop_between_the_move_and_the_copy",
         {{"Photos/a.jpg", 3000}, {"Photos/b.jpg", 4000}},
         {{"Photos", "Pictures"}},
         {{"Photos", "Pictures"}},
         FileUtils::Compare::size,
         [](MoveTest& test, const std::string& base) {
             test.write_named(base + "/left/new.txt", 50);
             return true;
         },
         {},
         true},
    };
    // What a pattern names inside the folder the left renamed is kept where
    // it is: that folder is not moved, and stays with what it protects.
    MoveCase protected_entry{"renamed_folder_holding_what_a_pattern_names",
                             {{"Photos/a.jpg", 3000}, {"Photos/b.jpg", 4000}},
                             {{"Photos", "Pictures"}},
                             {}};
    protected_entry.prepare = [](MoveTest& test, const std::string& base) {
        test.write_named(base + "/right/Photos/cache.tmp", 20);
        return true;
    };
    protected_entry.exact = false;
    protected_entry.patterns = {"*.tmp"};
    cases.push_back(protected_entry);
#ifndef _WIN32
    // The extra lies on another mount than the folder it would go to: left,
    // and copied.
    cases.push_back({"extra_on_another_mount",
                     {{"Old/a.jpg", 3000}, {"Old/b.jpg", 4000}},
                     {{"Old", "New"}},
                     {},
                     FileUtils::Compare::size,
                     [](MoveTest& test, const std::string& base) {
                         if (!test.mount_at(base + "/right/Old")) {
                             return false;
                         }
                         test.write_named(base + "/right/Old/a.jpg", 3000);
                         test.write_named(base + "/right/Old/b.jpg", 4000);
                         return true;
                     },
                     {},
                     false,
                     false,
                     false});
    // Another mount inside the extra: never moved with it.
    cases.push_back({"mount_inside_the_extra",
                     {{"Old/a.jpg", 3000}, {"Old/in/b.jpg", 4000}},
                     {{"Old", "New"}},
                     {},
                     FileUtils::Compare::size,
                     [](MoveTest& test, const std::string& base) {
                         if (!test.mount_at(base + "/right/Old/in")) {
                             return false;
                         }
                         test.write_named(base + "/right/Old/in/b.jpg", 4000);
                         return true;
                     },
                     {},
                     false,
                     false,
                     false});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Moves, MoveTest, ::testing::ValuesIn(move_cases()),
                         [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// A folder of the copy renamed on the left since the last run.
class MoveRun : public MoveFixture {
protected:
    void renamed(int files)
    {
        for (int i = 0; i < files; ++i) {
            write_named("s/left/Photos/p" + std::to_string(i) + ".jpg", 1000 + i);
        }
        write_named("s/left/keep.txt", 5);
        fs::create_directories(FileUtils::to_path(at("s", "right")));
        HookedProgress first;
        ASSERT_TRUE(mirror_side("s", false, first).completed);
        fs::rename(FileUtils::to_path(at("s", "left/Photos")), FileUtils::to_path(at("s", "left/Pictures")));
    }
};

TEST_F(MoveRun, AMovedEntryIsNotKeptInTheVersions)
{
    renamed(3);
    HookedProgress progress;
    const FileSync::MirrorResult result = mirror_side("s", true, progress, [&](FileSync::MirrorOptions& options) {
        options.versions.folder = at("s", "right/.versions");
    });

    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.entries_moved, 1);
    EXPECT_EQ(result.entries_versioned, 0);
    EXPECT_EQ(result.entries_deleted, 0);
    EXPECT_FALSE(fs::exists(FileUtils::to_path(at("s", "right/.versions")))) << "nothing was lost: no run folder";
    EXPECT_EQ(tree_of("s/right", false), tree_of("s/left", false));
}

TEST_F(MoveRun, TheDryRunTellsTheMovesTheRunThenMakes)
{
    renamed(3);
    const auto before = tree_of("s/right", false);
    std::vector<FileSync::PlannedAction> planned;
    HookedProgress dry_progress;
    const FileSync::MirrorResult dry = mirror_side("s", true, dry_progress, [&](FileSync::MirrorOptions& options) {
        options.dry_run = true;
        options.on_action = [&](const FileSync::PlannedAction& action) { planned.push_back(action); };
    });
    EXPECT_EQ(tree_of("s/right", false), before) << "a dry run writes nothing";
    ASSERT_EQ(planned.size(), 1U) << "the move only: nothing to copy, nothing to delete";
    EXPECT_EQ(planned[0].kind, FileSync::PlannedKind::move);
    EXPECT_EQ(FileUtils::relative_path(planned[0].from, at("s", "right")), "Photos");
    EXPECT_EQ(FileUtils::relative_path(planned[0].path, at("s", "right")), "Pictures");
    EXPECT_EQ(planned[0].size, 1000U + 1001U + 1002U);

    HookedProgress progress;
    const FileSync::MirrorResult done = mirror_side("s", true, progress);
    EXPECT_TRUE(done.completed);
    for (const auto& [what, planned_count, done_count] :
         {std::tuple{"moved", dry.entries_moved, done.entries_moved},
          std::tuple{"copied", dry.files_copied, done.files_copied},
          std::tuple{"up to date", dry.files_up_to_date, done.files_up_to_date},
          std::tuple{"deleted", dry.entries_deleted, done.entries_deleted}}) {
        EXPECT_EQ(planned_count, done_count) << what;
    }
    EXPECT_EQ(tree_of("s/right", false), tree_of("s/left", false));
}

// The mass-change guard weighs what would be lost: a folder renamed is
// moved, nothing deleted, whatever share of the copy it holds.
TEST_F(MoveRun, ARenamedFolderHoldingMostOfTheCopyIsNoMassChange)
{
    renamed(60);
    const auto guarded = [](bool moves) {
        return [moves](FileSync::MirrorOptions& options) {
            options.mass_guard = true;
            options.moves = moves;
        };
    };
    HookedProgress refused_progress;
    const FileSync::MirrorResult without = mirror_side("s", false, refused_progress, guarded(false));
    EXPECT_EQ(without.failure.error, FileUtils::make_error_code(FileUtils::RunErrc::mass_change_refused));

    HookedProgress progress;
    const FileSync::MirrorResult with = mirror_side("s", true, progress, guarded(true));
    EXPECT_TRUE(with.completed) << failure_line(with.failure);
    EXPECT_EQ(with.planned_change.files_deleted, 0);
    EXPECT_EQ(with.planned_change.files_moved, 60);
    EXPECT_EQ(with.planned_change.bytes_to_write, 0U);
    EXPECT_EQ(with.entries_moved, 1);
}

} // namespace
} // namespace zembrill_test
