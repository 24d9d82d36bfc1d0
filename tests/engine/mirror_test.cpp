// SPDX-License-Identifier: Apache-2.0
#include "engine/file_copy.hpp"
#include "engine/mirror_fixture.hpp"
#include "support/stored_permissions.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zembrill_test {
namespace {

namespace fs = std::filesystem;

// Takes its argument by value, so the caller's list keeps its own order. Used where a test checks
// which lines came out but can't rely on the order in which a folder's entries are listed.
std::vector<std::string> sorted(std::vector<std::string> texts)
{
    std::sort(texts.begin(), texts.end());
    return texts;
}

// A single file as the item: only the copy step is told.
struct SingleFileCase {
    // Also becomes the suffix of the test's name, so it must be unique and hold only characters
    // GoogleTest accepts there, with no spaces or dots.
    const char* name;
    int right_size; // -1: no file on the right
    // Selects both the expected panel lines and the expected content of the right file.
    bool copies;
};

// GoogleTest finds this through the parameter's namespace; without it, a failing case would be
// printed as raw bytes.
void PrintTo(const SingleFileCase& c, std::ostream* out) { *out << c.name; }

// The files, the panel and mirror() come from MirrorTest, and GetParam() from the parameter
// interface.
class SingleFile : public MirrorTest, public ::testing::WithParamInterface<SingleFileCase> {};

TEST_P(SingleFile, TellsOnlyTheCopyStep)
{
    const SingleFileCase& c = GetParam();
    write_file("left/a.txt", 5, 'l');
    if (c.right_size >= 0) {
        write_file("right/a.txt", static_cast<std::uint64_t>(c.right_size), 'r');
    }

    const FileSync::MirrorResult result = mirror("a.txt");

    EXPECT_TRUE(result.completed);
    EXPECT_EQ(fact_lines(progress_),
              std::vector<std::string>{copy_fact(c.copies ? "copying" : "checking", left("a.txt"), 5, right("a.txt"))});
    EXPECT_EQ(read_file("right/a.txt"), c.copies ? "lllll" : "rrrrr");
    EXPECT_EQ(names_in("right"), std::vector<std::string>{"a.txt"});
}

// The left file is always 5 bytes: 5 on the right is only checked, while 3 or no file at all leads
// to a copy.
INSTANTIATE_TEST_SUITE_P(Sizes, SingleFile,
                         ::testing::Values(SingleFileCase{"EqualSize", 5, false}, SingleFileCase{"OtherSize", 3, true},
                                           SingleFileCase{"Missing", -1, true}),
                         [](const ::testing::TestParamInfo<SingleFileCase>& info) { return std::string(info.param.name); });

TEST_F(MirrorTest, FolderRunTellsEachStepInOrder)
{
    write_file("left/Photos/a.txt", 3);
    times_ = {0, 0.5};

    const FileSync::MirrorResult result = mirror("Photos/");

    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.files_copied, 1);
    EXPECT_EQ(fact_lines(progress_),
              (std::vector<std::string>{
                  "measuring",
                  "transferring 1 files 3 bytes",
                  copy_fact("copying", joined({left("Photos/"), "a.txt"}), 3, joined({right("Photos/"), ".", "a.txt"})),
                  // 3 bytes in 0.5 seconds.
                  "figures 1/1 files 3/3 bytes, written 3 in 0.5 s, checked 0 in 0 s",
              }));
    EXPECT_EQ(read_file("right/Photos/a.txt"), "xxx");
}

TEST_F(MirrorTest, UpToDateFolderOnlyChecksAndCountsReadRate)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        write_file(std::string("left/Photos/") + name, 3, 'l');
        write_file(std::string("right/Photos/") + name, 3, 'r');
    }
    // Half a second in all: 0.25, 0.125 and 0.125 seconds per file.
    times_ = {10, 10.25, 20, 20.125, 30, 30.125};

    const FileSync::MirrorResult result = mirror("Photos/");

    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.files_up_to_date, 3);
    // The file total is the mirror's own; nothing is written.
    EXPECT_EQ(facts_starting("transferring"), std::vector<std::string>{"transferring 3 files 9 bytes"});
    EXPECT_EQ(facts_starting("figures"), (std::vector<std::string>{
                                             "figures 1/3 files 3/9 bytes, written 0 in 0 s, checked 1 in 0.25 s",
                                             "figures 2/3 files 6/9 bytes, written 0 in 0 s, checked 2 in 0.375 s",
                                             "figures 3/3 files 9/9 bytes, written 0 in 0 s, checked 3 in 0.5 s",
                                         }));
    std::vector<std::string> checking;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        checking.push_back(
            copy_fact("checking", joined({left("Photos/"), name}), 3, joined({right("Photos/"), ".", name})));
    }
    std::vector<std::string> entries = facts_starting("checking");
    EXPECT_EQ(entries.size(), progress_.entries().size()) << "only checks";
    EXPECT_EQ(sorted(entries), checking);
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        EXPECT_EQ(read_file(std::string("right/Photos/") + name), "rrr");
    }
}

TEST_F(MirrorTest, SizesAloneDecideWhatIsCopied)
{
    write_file("left/Photos/same.txt", 4, 'l');
    write_file("right/Photos/same.txt", 4, 'r');
    write_file("left/Photos/grown.txt", 6, 'l');
    write_file("right/Photos/grown.txt", 2, 'r');
    write_file("left/Photos/new.txt", 1, 'l');
    write_file("left/Photos/sub/deep/d.txt", 2048, 'l');
    build("left", {{"Photos/empty/"}});
    const fs::path grown = FileUtils::to_path(path("left/Photos/grown.txt"));
    fs::permissions(grown, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const auto old_time = fs::last_write_time(grown) - std::chrono::hours(24 * 365 * 3);
    fs::last_write_time(grown, old_time);

    const FileSync::MirrorResult result = mirror("Photos/");

    EXPECT_EQ(result.files_copied, 3);
    EXPECT_EQ(result.files_up_to_date, 1);
    EXPECT_EQ(read_file("right/Photos/same.txt"), "rrrr");
    EXPECT_EQ(read_file("right/Photos/grown.txt"), "llllll");
    EXPECT_EQ(read_file("right/Photos/new.txt"), "l");
    EXPECT_EQ(read_file("right/Photos/sub/deep/d.txt"), std::string(2048, 'l'));
    EXPECT_TRUE(fs::is_directory(FileUtils::to_path(path("right/Photos/empty"))));
    const fs::path copied = FileUtils::to_path(path("right/Photos/grown.txt"));
    EXPECT_EQ(fs::status(copied).permissions(),
              stored_permissions(fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read));
    EXPECT_EQ(fs::last_write_time(copied), old_time);
    EXPECT_EQ(names_in("right/Photos"),
              (std::vector<std::string>{"empty", "grown.txt", "new.txt", "same.txt", "sub"}));
    // A file below the top: the target folder is joined with its relative path.
    EXPECT_EQ(facts_starting("copying " + joined({left("Photos/"), "sub", "deep", "d.txt"})),
              std::vector<std::string>{copy_fact("copying", joined({left("Photos/"), "sub", "deep", "d.txt"}), 2048,
                                                 joined({right("Photos/"), joined({"sub", "deep"}), "d.txt"}))});
}

// Any difference in size, either way, makes a copy; a missing copy is never
// taken for an empty one.
struct SizeCase {
    // Serves as the file name on both sides and as the label of a failed check.
    const char* name;
    int left_size;
    int right_size; // -1: no file on the right
    // Must be true when right_size is -1: the content check below builds a string of right_size
    // characters for rows that are not copied.
    bool copied;
};

// Left files named as temporary copies were named by earlier runs (a
// number alone after ".zembrill-") are files like any other, copied at the
// first run; leftovers of an interrupted run on the right stand in no
// copy's way and go as extras. The names are the very next ones this
// process would take, were its names the same from run to run.
TEST_F(MirrorTest, FilesNamedLikeTemporaryCopiesAreCopied)
{
    const std::string probe = FileSync::temporary_copy_name();
    const unsigned long serial = std::stoul(probe.substr(probe.rfind('-') + 1));
    const auto old_style = [&](unsigned long after) {
        return ".zembrill-" + std::to_string(serial + after) + ".tmp";
    };
    std::vector<Entry> left_files{{"Docs/a.txt", 2}};
    for (unsigned long i = 1; i <= 4; ++i) {
        left_files.push_back({"Docs/" + old_style(i), 3 + i});
    }
    build("left", left_files);
    // An interrupted run of many files leaves many temporary files.
    std::vector<Entry> leftovers;
    for (unsigned long i = 5; i < 400; ++i) {
        leftovers.push_back({"Docs/" + old_style(i), 1});
    }
    build("right", leftovers);
    // The leftovers are nearly all the copy holds: the mass-change guard
    // would ask first, which is not this test's point.
    adjust_ = [](FileSync::MirrorOptions& options) { options.mass_guard = false; };

    const FileSync::MirrorResult result = mirror("Docs/");

    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.files_skipped, 0) << result.last_left_out.path;
    for (unsigned long i = 1; i <= 4; ++i) {
        EXPECT_EQ(read_file("right/Docs/" + old_style(i)), std::string(3 + i, 'x')) << i;
    }
    EXPECT_EQ(names_in("right/Docs"), names_in("left/Docs"));
}

TEST_F(MirrorTest, ACopyOfAnyOtherSizeIsReplaced)
{
    const SizeCase cases[] = {
        {"same.txt", 4, 4, false},      {"larger_copy.txt", 3, 9, true}, {"smaller_copy.txt", 9, 3, true},
        {"empty_new.txt", 0, -1, true}, {"empty_copy.txt", 0, 0, false}, {"emptied.txt", 0, 5, true},
    };
    for (const SizeCase& c : cases) {
        write_file(std::string("left/Photos/") + c.name, static_cast<std::uint64_t>(c.left_size), 'l');
        if (c.right_size >= 0) {
            write_file(std::string("right/Photos/") + c.name, static_cast<std::uint64_t>(c.right_size), 'r');
        }
    }

    const FileSync::MirrorResult result = mirror("Photos/");

    // The counters are what tell the empty files apart: empty_new.txt and empty_copy.txt both
    // expect empty content, yet the first counts as copied and the second as up to date.
    EXPECT_EQ(result.files_copied, 4);
    EXPECT_EQ(result.files_up_to_date, 2);
    for (const SizeCase& c : cases) {
        const std::string expected = c.copied ? std::string(static_cast<std::size_t>(c.left_size), 'l')
                                              : std::string(static_cast<std::size_t>(c.right_size), 'r');
        EXPECT_EQ(read_file(std::string("right/Photos/") + c.name), expected) << c.name;
    }
}

// The size bar's measure is the run's one listing of the left: every file at
// every depth, hidden ones too.
TEST_F(MirrorTest, MeasuresEveryFileAtEveryDepth)
{
    build("left", {{"Photos/a.bin", 1}, {"Photos/sub/b.bin", 10}, {"Photos/sub/deeper/c.bin", 100},
                   {"Photos/.hidden", 1000}, {"Photos/empty/"}});

    mirror("Photos/");

    EXPECT_EQ(facts_starting("transferring"), std::vector<std::string>{"transferring 4 files 1111 bytes"});
}

TEST_F(MirrorTest, CreatesAMissingItemAndItsFoldersInsideTheCopyRoot)
{
    // Only the item and its subfolders are absent on the right; the copy root itself exists, which
    // is what separates this from the next test.
    write_file("left/Photos/a/b/c.txt", 3);

    EXPECT_TRUE(mirror("Photos/").completed);

    EXPECT_EQ(read_file("right/Photos/a/b/c.txt"), "xxx");
}

// A copy drive that is not plugged in leaves no folder at its path: nothing
// is made in its place on another disk, for a folder item or a file.
TEST_F(MirrorTest, AMissingCopyRootIsReportedNeverCreated)
{
    write_file("left/Photos/a.txt", 3);
    write_file("left/notes.txt", 2);
    fs::remove(FileUtils::to_path(path("right")));

    for (const char* item : {"Photos/", "notes.txt"}) {
        const FileSync::MirrorResult result = mirror(item);

        EXPECT_TRUE(result.refused) << item;
        EXPECT_FALSE(result.completed) << item;
        EXPECT_EQ(result.failure.error, make_error_code(FileUtils::RunErrc::copy_missing)) << item;
        EXPECT_EQ(result.failure.path, path("right")) << item;
        EXPECT_TRUE(result.failure.error_path.empty()) << item;
        EXPECT_TRUE(progress_.left_out().empty()) << item;
        EXPECT_FALSE(exists("right")) << item;
    }
}

TEST_F(MirrorTest, DeletesWhatTheLeftDoesNotHave)
{
    build("left", {{"Photos/keep.txt", 1}, {"Photos/sub/"}});
    build("right", {{"Photos/keep.txt", 1},
                    {"Photos/extra.txt", 2},
                    {"Photos/old/a.txt", 3},
                    {"Photos/old/deep/b.txt", 4},
                    {"Photos/sub/x.txt", 5}});

    const FileSync::MirrorResult result = mirror("Photos/");

    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.entries_deleted, 3);
    // A deleted folder goes whole, with one line; its contents have none.
    EXPECT_EQ(facts_starting("deleting"), (std::vector<std::string>{
                                              "deleting " + joined({right("Photos/"), "extra.txt"}),
                                              "deleting folder " + joined({right("Photos/"), "old"}),
                                              "deleting " + joined({right("Photos/"), "sub", "x.txt"}),
                                          }));
    EXPECT_EQ(names_in("right/Photos"), (std::vector<std::string>{"keep.txt", "sub"}));
    EXPECT_TRUE(names_in("right/Photos/sub").empty());
    EXPECT_TRUE(progress_.left_out().empty());
    EXPECT_FALSE(result.last_left_out);
}

TEST_F(MirrorTest, EmptyLeftFolderStillDeletesExtras)
{
    build("left", {{"Photos/"}});
    build("right", {{"Photos/extra.txt", 5}});

    const FileSync::MirrorResult result = mirror("Photos/");

    EXPECT_TRUE(result.completed);
    EXPECT_EQ(fact_lines(progress_), (std::vector<std::string>{
                                         "measuring",
                                         "transferring 0 files 0 bytes",
                                         "deleting " + joined({right("Photos/"), "extra.txt"}),
                                     }));
    EXPECT_TRUE(names_in("right/Photos").empty());
}

// The dry run decides exactly what the real run then does, and writes nothing.
TEST_F(MirrorTest, DryRunListsWhatTheRunThenDoesAndWritesNothing)
{
    build("left", {{"Photos/same.txt", 2}, {"Photos/grown.txt", 5}, {"Photos/new.txt", 3}, {"Photos/sub/deep/d.txt", 1},
                   {"Photos/was_file/f.txt", 2}});
    build("right", {{"Photos/same.txt", 2}, {"Photos/grown.txt", 1}, {"Photos/old/x.txt", 4}, {"Photos/gone.txt", 1},
                    {"Photos/was_file", 7}});
    const auto run = [&](bool dry) {
        std::vector<std::string> actions;
        FileSync::MirrorOptions options;
        options.dry_run = dry;
        options.on_action = [&](const FileSync::PlannedAction& action) {
            static const char* const kinds[] = {"copy", "replace", "create", "remove"};
            actions.push_back(std::string(kinds[static_cast<int>(action.kind)]) + " " + action.path + " " +
                              std::to_string(action.size));
        };
        const FileSync::MirrorResult result = mirror_of(left("Photos/"), right("Photos/"), options);
        EXPECT_TRUE(result.completed);
        return std::make_pair(actions, result);
    };
    const auto before_left = names_in("left/Photos");
    const auto before_right = names_in("right/Photos");

    const auto [planned, dry] = run(true);

    EXPECT_EQ(names_in("left/Photos"), before_left);
    EXPECT_EQ(names_in("right/Photos"), before_right);
    EXPECT_EQ(read_file("right/Photos/grown.txt"), "x");
    EXPECT_EQ(read_file("right/Photos/was_file"), std::string(7, 'x'));
    const auto [done, real] = run(false);
    EXPECT_EQ(planned, done);
    EXPECT_EQ(sorted(planned),
              sorted(std::vector<std::string>{
                  "replace " + joined({right("Photos/"), ".", "grown.txt"}) + " 5",
                  "copy " + joined({right("Photos/"), ".", "new.txt"}) + " 3",
                  "create " + joined({right("Photos/"), "sub"}) + " 0",
                  "create " + joined({right("Photos/"), "sub", "deep"}) + " 0",
                  "copy " + joined({right("Photos/"), "sub", "deep", "d.txt"}) + " 1",
                  "remove " + joined({right("Photos/"), "was_file"}) + " 0",
                  "create " + joined({right("Photos/"), "was_file"}) + " 0",
                  "copy " + joined({right("Photos/"), "was_file", "f.txt"}) + " 2",
                  "remove " + joined({right("Photos/"), "gone.txt"}) + " 0",
                  "remove " + joined({right("Photos/"), "old"}) + " 0",
              }));
    EXPECT_EQ(dry.files_copied, real.files_copied);
    EXPECT_EQ(dry.entries_deleted, real.entries_deleted);
    EXPECT_EQ(dry.folders_created, real.folders_created);
    EXPECT_EQ(dry.bytes_copied, real.bytes_copied);
    EXPECT_EQ(names_in("right/Photos"), (std::vector<std::string>{"grown.txt", "new.txt", "same.txt", "sub", "was_file"}));
}

} // namespace
} // namespace zembrill_test
