// SPDX-License-Identifier: Apache-2.0
// How the mirror behaves when the trees do not hold still or do not let it
// write: what it refuses to delete, what a failure leaves, and how it stops.
#include "engine/mirror_fixture.hpp"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mount.h>
#endif

namespace zembrill_test {
namespace {

namespace fs = std::filesystem;

using Fact = RecordedProgress::Fact;
using Kind = RecordedProgress::Kind;

// Whether the fact is the figures after the `files`th file.
bool figures_after(const Fact& fact, std::int64_t files)
{
    return fact.kind == Kind::figures && fact.figures.files_done == files;
}

// Whether the fact is a deletion, of a file or a folder.
bool deletion(const Fact& fact)
{
    return fact.kind == Kind::entry && (fact.entry.verb == FileSync::EntryVerb::deleting ||
                                        fact.entry.verb == FileSync::EntryVerb::deleting_folder);
}

bool copying(const Fact& fact)
{
    return fact.kind == Kind::entry && fact.entry.verb == FileSync::EntryVerb::copying;
}

bool starts_with(const std::string& text, const std::string& prefix)
{
    return text.rfind(prefix, 0) == 0;
}

class MirrorSafetyTest : public MirrorTest {
protected:
    // Symbolic links need a privilege on some systems: skip where refused.
    bool link(const std::string& target, const std::string& relative, bool folder)
    {
        std::error_code error;
        const fs::path at = FileUtils::to_path(path(relative));
        fs::create_directories(at.parent_path());
        if (folder) {
            fs::create_directory_symlink(FileUtils::to_path(path(target)), at, error);
        } else {
            fs::create_symlink(FileUtils::to_path(path(target)), at, error);
        }
        return !error;
    }
};

// A left link to a folder is copied as a real folder with all it holds, so
// the copy keeps the content even when the link's target drive is gone.
TEST_F(MirrorSafetyTest, LeftLinkToFolderIsCopiedWithItsContent)
{
    build("outside", {{"t.txt", 3}, {"u.txt", 4}, {"deep/v.txt", 5}});
    build("right", {{"Photos/link/t.txt", 3}, {"Photos/link/stale.txt", 5}});
    if (!link("outside", "left/Photos/link", true) || !link("outside", "left/Photos/fresh", true)) {
        GTEST_SKIP() << "symbolic links not allowed here";
    }

    const FileSync::MirrorResult result = mirror("Photos/");

    EXPECT_TRUE(result.completed);
    for (const char* name : {"right/Photos/link", "right/Photos/fresh"}) {
        const fs::file_status status = fs::symlink_status(FileUtils::to_path(path(name)));
        EXPECT_TRUE(fs::is_directory(status)) << name;
        EXPECT_EQ(names_in(name), (std::vector<std::string>{"deep", "t.txt", "u.txt"})) << name;
        EXPECT_EQ(names_in(std::string(name) + "/deep"), std::vector<std::string>{"v.txt"}) << name;
    }
    EXPECT_EQ(result.files_copied, 5); // u.txt and deep/v.txt under link, all three under fresh
    EXPECT_EQ(facts_starting("transferring"), std::vector<std::string>{"transferring 6 files 24 bytes"});
    EXPECT_EQ(names_in("outside"), (std::vector<std::string>{"deep", "t.txt", "u.txt"}));
}

// A link that leads back to a folder on its own path is reported, not
// entered, and its right-hand counterpart stays; so does a dangling link's.
TEST_F(MirrorSafetyTest, LoopingAndDanglingLeftLinksAreReportedAndTheirCopiesKept)
{
    build("left", {{"Photos/a.txt", 3}});
    build("right", {{"Photos/loop/old.txt", 2}, {"Photos/gone/kept.txt", 4}, {"Photos/gone.txt", 6}});
    if (!link("left/Photos", "left/Photos/loop", true) || !link("nowhere", "left/Photos/gone", true) ||
        !link("nowhere.txt", "left/Photos/gone.txt", false)) {
        GTEST_SKIP() << "symbolic links not allowed here";
    }

    const FileSync::MirrorResult result = mirror("Photos/");

    EXPECT_EQ(result.entries_deleted, 0);
    EXPECT_EQ(result.files_copied, 1);
    EXPECT_EQ(result.files_skipped + result.folders_skipped, 3);
    EXPECT_EQ(names_in("right/Photos"), (std::vector<std::string>{"a.txt", "gone", "gone.txt", "loop"}));
    EXPECT_EQ(names_in("right/Photos/loop"), std::vector<std::string>{"old.txt"});
    EXPECT_EQ(names_in("right/Photos/gone"), std::vector<std::string>{"kept.txt"});
    for (const char* name : {"loop", "gone", "gone.txt"}) {
        EXPECT_TRUE(progress_.left_out(joined({left("Photos/"), name}))) << fact_text(progress_);
    }
    EXPECT_TRUE(progress_.deleted().empty());
}

TEST_F(MirrorSafetyTest, DeletesRightLinksAsLinks)
{
    build("outside", {{"precious.txt", 7}, {"inner/kept.txt", 2}});
    build("left", {{"Photos/keep.txt", 1}});
    build("right", {{"Photos/keep.txt", 1}, {"Photos/old/a.txt", 1}});
    if (!link("outside", "right/Photos/out", true) || !link("outside/precious.txt", "right/Photos/file_link", false) ||
        !link("outside/inner", "right/Photos/old/inner", true)) {
        GTEST_SKIP() << "symbolic links not allowed here";
    }

    const FileSync::MirrorResult result = mirror("Photos/");

    EXPECT_TRUE(result.completed);
    EXPECT_EQ(names_in("right/Photos"), std::vector<std::string>{"keep.txt"});
    EXPECT_EQ(names_in("outside"), (std::vector<std::string>{"inner", "precious.txt"}));
    EXPECT_EQ(read_file("outside/precious.txt"), std::string(7, 'x'));
    EXPECT_EQ(names_in("outside/inner"), std::vector<std::string>{"kept.txt"});
    const auto deleted = progress_.entries(FileSync::EntryVerb::deleting);
    EXPECT_EQ(progress_.deleted().size(), 3u);
    ASSERT_FALSE(deleted.empty());
    EXPECT_EQ(deleted.front().destination, joined({right("Photos/"), "file_link"}));
}

// A link to a file is copied as the file it names, and measured as one.
TEST_F(MirrorSafetyTest, LeftLinkToFileIsCopiedAndMeasured)
{
    write_file("left/Photos/a.txt", 3, 'l');
    if (!link("left/Photos/a.txt", "left/Photos/b.txt", false)) {
        GTEST_SKIP() << "symbolic links not allowed here";
    }

    EXPECT_EQ(mirror("Photos/").files_copied, 2);

    EXPECT_EQ(facts_starting("transferring"), std::vector<std::string>{"transferring 2 files 6 bytes"});
    const auto figures = progress_.figures_told();
    ASSERT_EQ(figures.size(), 2u);
    EXPECT_EQ(figures[1].bytes_done, 6u);
    EXPECT_EQ(figures[1].files_done, 2);
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(FileUtils::to_path(path("right/Photos/b.txt")))));
    EXPECT_EQ(read_file("right/Photos/b.txt"), "lll");
}

// The left item vanishes once the copy pass is over (a drive unplugged): an
// unreadable left folder proves nothing absent, so nothing is deleted.
TEST_F(MirrorSafetyTest, NothingDeletedWhenTheLeftVanishesBetweenThePasses)
{
    build("left", {{"Photos/a.txt", 3}, {"Photos/sub/b.txt", 4}});
    build("right", {{"Photos/extra.txt", 5}, {"Photos/sub/old.txt", 6}, {"Photos/gone/c.txt", 1}});
    bool removed = false;
    progress_.hook = [&](const Fact& fact) {
        // The second file's figures are the last step of the copy pass.
        if (figures_after(fact, 2) && !removed) {
            fs::remove_all(FileUtils::to_path(path("left/Photos")));
            removed = true;
        }
    };

    const FileSync::MirrorResult result = mirror("Photos/");

    ASSERT_TRUE(removed);
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.entries_deleted, 0);
    EXPECT_TRUE(progress_.deleted().empty());
    EXPECT_EQ(names_in("right/Photos"), (std::vector<std::string>{"a.txt", "extra.txt", "gone", "sub"}));
    EXPECT_EQ(names_in("right/Photos/sub"), (std::vector<std::string>{"b.txt", "old.txt"}));
}

// The same run says so: a run that could not check the left side never ends
// looking clean.
TEST_F(MirrorSafetyTest, ALeftRootGoneBeforeTheDeletePassIsReportedAtTheEnd)
{
    build("left", {{"Photos/a.txt", 3}});
    build("right", {{"Photos/extra.txt", 5}});
    progress_.hook = [&](const Fact& fact) {
        if (figures_after(fact, 1)) {
            fs::remove_all(FileUtils::to_path(path("left/Photos")));
        }
    };

    const FileSync::MirrorResult result = mirror("Photos/");

    EXPECT_EQ(result.folders_skipped, 1);
    EXPECT_EQ(result.entries_deleted, 0);
    // The run ends on the left root it could not check, in sight.
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.last_left_out.path, left("Photos/"));
    EXPECT_FALSE(FileUtils::out_of_space(result.last_left_out.error)) << result.last_left_out.error.message();
    EXPECT_EQ(progress_.left_out_paths(), std::vector<std::string>{left("Photos/")});
    EXPECT_TRUE(exists("right/Photos/extra.txt"));
}

// The left item swapped for another folder of the same name mid-run (a drive
// unplugged leaves its empty mount folder behind): the copy is not emptied.
TEST_F(MirrorSafetyTest, ALeftRootSwappedForAnEmptyFolderDeletesNothing)
{
    build("left", {{"Photos/a.txt", 3}, {"Photos/sub/b.txt", 4}});
    build("right", {{"Photos/extra.txt", 5}, {"Photos/sub/old.txt", 6}, {"Photos/gone/c.txt", 1}});
    progress_.hook = [&](const Fact& fact) {
        if (figures_after(fact, 1)) {
            fs::rename(FileUtils::to_path(path("left/Photos")), FileUtils::to_path(path("left/unplugged")));
            fs::create_directory(FileUtils::to_path(path("left/Photos")));
        }
    };

    const FileSync::MirrorResult result = mirror("Photos/");

    EXPECT_EQ(result.entries_deleted, 0);
    EXPECT_TRUE(progress_.deleted().empty());
    EXPECT_EQ(names_in("right/Photos"), (std::vector<std::string>{"a.txt", "extra.txt", "gone", "sub"}));
    // b.txt comes from the folder held open on POSIX; on Windows, where a
    // folder is its path, its copy fails and is reported instead.
    const auto sub = names_in("right/Photos/sub");
    EXPECT_NE(std::find(sub.begin(), sub.end(), "old.txt"), sub.end());
    const bool copied = std::find(sub.begin(), sub.end(), "b.txt") != sub.end();
    EXPECT_GE(result.folders_skipped + result.files_skipped, copied ? 1 : 2);
}

// Replacing a right-hand entry of another kind is a deletion too: once the
// left item is no longer the folder the run listed, nothing is replaced.
TEST_F(MirrorSafetyTest, NothingIsReplacedOnceTheLeftRootIsSwapped)
{
    build("left", {{"Photos/x", 3}, {"Photos/sub/f.txt", 2}});
    build("right", {{"Photos/x/keep.txt", 4}, {"Photos/sub", 5}});
    bool swapped = false;
    progress_.hook = [&](const Fact& fact) {
        if (fact.kind == Kind::transferring && !swapped) {
            fs::rename(FileUtils::to_path(path("left/Photos")), FileUtils::to_path(path("left/unplugged")));
            fs::create_directory(FileUtils::to_path(path("left/Photos")));
            swapped = true;
        }
    };

    const FileSync::MirrorResult result = mirror("Photos/");

    ASSERT_TRUE(swapped);
    EXPECT_EQ(result.entries_deleted, 0);
    EXPECT_TRUE(progress_.deleted().empty());
    EXPECT_EQ(names_in("right/Photos/x"), std::vector<std::string>{"keep.txt"});
    EXPECT_EQ(read_file("right/Photos/sub"), std::string(5, 'x'));
    EXPECT_TRUE(progress_.left_out(left("Photos/"))) << fact_text(progress_);
}

// A right-hand folder swapped for a link after the copy pass: the delete
// pass never follows it to delete what the link names, whether another
// folder or the very folder the copy pass read (moved aside).
TEST_F(MirrorSafetyTest, AFolderSwappedForALinkBeforeTheDeletePassIsNotEntered)
{
    for (const std::string target : {"victim", "right/moved"}) {
        fs::remove_all(FileUtils::to_path(path("")));
        fs::create_directories(FileUtils::to_path(path("")));
        build("left", {{"Photos/a.txt", 3}, {"Photos/sub/b.txt", 2}});
        build("right",
              {{"Photos/a.txt", 3}, {"Photos/extra.txt", 1}, {"Photos/sub/b.txt", 2}, {"Photos/sub/old.txt", 4}});
        build("victim", {{"old.txt", 9}});
        bool swapped = false;
        bool linked = false;
        progress_.hook = [&](const Fact& fact) {
            if (deletion(fact) && !swapped) {
                swapped = true;
                fs::rename(FileUtils::to_path(path("right/Photos/sub")), FileUtils::to_path(path("right/moved")));
                linked = link(target, "right/Photos/sub", true);
            }
        };

        mirror("Photos/");

        ASSERT_TRUE(swapped) << target;
        if (!linked) {
            GTEST_SKIP() << "symbolic links not allowed here";
        }
        EXPECT_EQ(read_file("victim/old.txt"), std::string(9, 'x')) << target;
        EXPECT_EQ(names_in("right/moved"), (std::vector<std::string>{"b.txt", "old.txt"})) << target;
        EXPECT_FALSE(fs::exists(FileUtils::to_path(path("right/Photos/extra.txt")))) << target;
    }
}

// A right-hand folder swapped for another folder after the copy pass read
// it: its extras were names of the folder read, and the one now there is
// left whole and reported, never cleaned by those names.
TEST_F(MirrorSafetyTest, AFolderSwappedForAnotherBeforeTheDeletePassKeepsWhatItHolds)
{
    build("left", {{"Photos/a.txt", 3}, {"Photos/sub/b.txt", 2}});
    build("right", {{"Photos/a.txt", 3}, {"Photos/extra.txt", 1}, {"Photos/sub/b.txt", 2}, {"Photos/sub/old.txt", 4}});
    build("other", {{"old.txt", 9}, {"b.txt", 2}});
    bool swapped = false;
    progress_.hook = [&](const Fact& fact) {
        if (deletion(fact) && !swapped) {
            swapped = true;
            fs::rename(FileUtils::to_path(path("right/Photos/sub")), FileUtils::to_path(path("right/moved")));
            fs::rename(FileUtils::to_path(path("other")), FileUtils::to_path(path("right/Photos/sub")));
        }
    };

    const FileSync::MirrorResult result = mirror("Photos/");

    ASSERT_TRUE(swapped);
    EXPECT_EQ(read_file("right/Photos/sub/old.txt"), std::string(9, 'x'));
    EXPECT_FALSE(fs::exists(FileUtils::to_path(path("right/Photos/extra.txt"))));
    EXPECT_EQ(result.folders_skipped, 1);
    const std::string sub = joined({right("Photos/"), "sub"});
    EXPECT_TRUE(progress_.left_out(sub)) << fact_text(progress_);
}

// The right item itself is a link to a folder elsewhere: it is deleted as a
// link and replaced by a real copy; nothing it names is written or deleted.
TEST_F(MirrorSafetyTest, ARightItemThatIsALinkIsReplacedNotWrittenThrough)
{
    build("left", {{"Photos/a.txt", 3}, {"Photos/b.txt", 2}});
    build("precious", {{"a.txt", 9}, {"important.txt", 9}, {"deep/kept.txt", 1}});
    if (!link("precious", "right/Photos", true)) {
        GTEST_SKIP() << "symbolic links not allowed here";
    }

    EXPECT_TRUE(mirror("Photos/").completed);

    EXPECT_EQ(names_in("precious"), (std::vector<std::string>{"a.txt", "deep", "important.txt"}));
    EXPECT_EQ(read_file("precious/a.txt"), std::string(9, 'x'));
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(FileUtils::to_path(path("right/Photos")))));
    EXPECT_EQ(names_in("right/Photos"), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(facts_starting("deleting"), std::vector<std::string>{"deleting " + right("Photos/")});
}

// Links on the right where the left has a folder or a file, dangling or
// not: each goes as itself and a real copy takes its place.
TEST_F(MirrorSafetyTest, RightLinksFacingLeftEntriesAreReplacedByRealCopies)
{
    build("left", {{"Photos/dir/f.txt", 3}, {"Photos/dangling/g.txt", 2}, {"Photos/file.txt", 4}});
    build("outside", {{"f.txt", 3}, {"file.txt", 8}});
    if (!link("outside", "right/Photos/dir", true) || !link("nowhere", "right/Photos/dangling", true) ||
        !link("outside/file.txt", "right/Photos/file.txt", false)) {
        GTEST_SKIP() << "symbolic links not allowed here";
    }

    const FileSync::MirrorResult result = mirror("Photos/");

    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.files_copied, 3);
    for (const char* name : {"right/Photos/dir", "right/Photos/dangling", "right/Photos/file.txt"}) {
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(FileUtils::to_path(path(name))))) << name;
    }
    EXPECT_EQ(read_file("right/Photos/dir/f.txt"), "xxx");
    EXPECT_EQ(read_file("right/Photos/dangling/g.txt"), "xx");
    EXPECT_EQ(read_file("right/Photos/file.txt"), "xxxx");
    EXPECT_EQ(names_in("outside"), (std::vector<std::string>{"f.txt", "file.txt"}));
    EXPECT_EQ(read_file("outside/file.txt"), std::string(8, 'x'));
    EXPECT_EQ(progress_.deleted().size(), 3u);
}

// An entry of another kind where the left has a file or a folder is never up
// to date, whatever its size: it goes, and the left entry is copied.
TEST_F(MirrorSafetyTest, EntriesOfAnotherKindAreReplaced)
{
    build("left", {{"Photos/x/f.txt", 3}, {"Photos/x/g.txt", 4}, {"Photos/y.txt", 0}});
    write_file("right/Photos/x", 5, 'r');
    build("right", {{"Photos/y.txt/inner.txt", 1}});

    const FileSync::MirrorResult result = mirror("Photos/");

    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.files_skipped, 0);
    EXPECT_EQ(result.files_copied, 3);
    EXPECT_EQ(read_file("right/Photos/x/f.txt"), "xxx");
    EXPECT_EQ(read_file("right/Photos/x/g.txt"), "xxxx");
    EXPECT_EQ(read_file("right/Photos/y.txt"), "");
    EXPECT_EQ(progress_.deleted().size(), 2u);
    EXPECT_TRUE(progress_.left_out().empty());
}

// The roots are compared by what they are, not by how they are spelt.
struct NestingCase {
    const char* name;
    const char* left_root;
    const char* right_root;
    const char* alias; // a link to `left`, when the case needs one
    FileUtils::RunErrc why;
};

class NestedRoots : public MirrorSafetyTest, public ::testing::WithParamInterface<NestingCase> {};

TEST_P(NestedRoots, AreRefusedBeforeAnythingIsWritten)
{
    const NestingCase& c = GetParam();
    build("left", {{"Photos/a.txt", 3}, {"Photos/inner/Photos/b.txt", 2}, {"Photos/inner/keep.txt", 1}});
    build("right", {{"Photos/deep/Photos/c.txt", 4}, {"Photos/other.txt", 5}});
    if (c.alias != nullptr && !link("left", c.alias, true)) {
        GTEST_SKIP() << "symbolic links not allowed here";
    }
    const std::string dir1 = joined({path(c.left_root), "Photos/"});
    const std::string dir2 = joined({path(c.right_root), "Photos/"});
    FileSync::MirrorOptions options;

    const FileSync::MirrorResult result = mirror_of(dir1, dir2, options);

    EXPECT_TRUE(result.refused);
    EXPECT_FALSE(result.completed);
    EXPECT_EQ(result.failure.error, make_error_code(c.why));
    EXPECT_EQ(result.failure.path, dir1);
    EXPECT_EQ(result.failure.other_path, dir2);
    EXPECT_TRUE(progress_.facts().empty()) << "refused before anything is told";
    EXPECT_EQ(names_in("left/Photos"), (std::vector<std::string>{"a.txt", "inner"}));
    EXPECT_EQ(names_in("left/Photos/inner"), (std::vector<std::string>{"Photos", "keep.txt"}));
    EXPECT_EQ(names_in("left/Photos/inner/Photos"), std::vector<std::string>{"b.txt"});
    EXPECT_EQ(names_in("right/Photos"), (std::vector<std::string>{"deep", "other.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    Roots, NestedRoots,
    ::testing::Values(NestingCase{"CopyInsideSource", "left", "left/Photos/inner", nullptr,
                                  FileUtils::RunErrc::copy_inside_source},
                      NestingCase{"SourceInsideCopy", "right/Photos/deep", "right", nullptr,
                                  FileUtils::RunErrc::source_inside_copy},
                      NestingCase{"SameFolderThroughALink", "left", "alias", "alias", FileUtils::RunErrc::same_folder},
                      NestingCase{"CopyInsideSourceThroughALink", "alias", "left/Photos/inner", "alias",
                                  FileUtils::RunErrc::copy_inside_source}),
    [](const ::testing::TestParamInfo<NestingCase>& info) { return std::string(info.param.name); });

#ifndef _WIN32
// Two names for one file on the right, "Photos.txt" beside the left's own
// "photos.txt" (a hard link here): the folder holds the left name as written,
// so the drive tells case apart and "Photos.txt" is an extra like any other.
// (A drive that ignores case lists one name only; the Windows tests hold
// that case.)
TEST_F(MirrorSafetyTest, AnotherCaseIsAnExtraWhereTheFolderAlsoHoldsTheLeftName)
{
    write_file("left/Docs/photos.txt", 4, 'p');
    write_file("right/Docs/Photos.txt", 4, 'p');
    write_file("right/Docs/extra.txt", 1);
    fs::create_hard_link(FileUtils::to_path(path("right/Docs/Photos.txt")), FileUtils::to_path(path("right/Docs/photos.txt")));

    const FileSync::MirrorResult result = mirror("Docs/");

    EXPECT_EQ(result.files_up_to_date, 1);
    EXPECT_EQ(names_in("right/Docs"), std::vector<std::string>{"photos.txt"});
    EXPECT_EQ(read_file("right/Docs/photos.txt"), "pppp");
    EXPECT_EQ(result.entries_deleted, 2);
}
#endif

#ifndef _WIN32
// A copy that replaces an older one waits, complete, beside it until it is
// on the device: mid-run the old copies are still whole, and at the end each
// has been traded for its new copy, with no temporary file left. A stop
// after the file in hand still puts the complete copies in place.
TEST_F(MirrorSafetyTest, ReplacedCopiesWaitBesideTheOldOnesUntilOnTheDevice)
{
    for (const bool stop : {false, true}) {
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            write_file(std::string("left/Photos/") + name, 5, 'n');
            write_file(std::string("right/Photos/") + name, 2, 'o');
        }
        std::vector<std::string> seen_mid_run;
        int copies = 0;
        const int last = stop ? 2 : 3; // a stop asked while the second file is in hand
        progress_.hook = [&](const Fact& fact) {
            if (copying(fact) && ++copies == last) {
                seen_mid_run = names_in("right/Photos");
                for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
                    EXPECT_EQ(read_file(std::string("right/Photos/") + name), "oo") << name;
                }
                if (stop) {
                    stop_.request_stop();
                }
            }
        };

        const FileSync::MirrorResult result = mirror("Photos/");

        // The old copies, and beside them at most the new ones handed to the
        // copy so far, complete or being written, in temporary files.
        std::size_t waiting = 0;
        for (const std::string& name : seen_mid_run) {
            waiting += starts_with(name, ".zembrill-") ? 1 : 0;
        }
        EXPECT_EQ(seen_mid_run.size() - waiting, 3u) << stop;
        EXPECT_LE(waiting, static_cast<std::size_t>(last - 1)) << stop;
        EXPECT_EQ(names_in("right/Photos"), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"})) << stop;
        int replaced = 0;
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            const std::string now = read_file(std::string("right/Photos/") + name);
            EXPECT_TRUE(now == "nnnnn" || now == "oo") << name;
            replaced += now == "nnnnn" ? 1 : 0;
        }
        EXPECT_EQ(replaced, last) << "the file in hand is finished and put in place";
        EXPECT_EQ(result.completed, !stop);
        progress_.hook = {};
        fs::remove_all(FileUtils::to_path(path("right")));
        fs::remove_all(FileUtils::to_path(path("left")));
    }
}
#endif

TEST_F(MirrorSafetyTest, StopsAfterTheFileInHand)
{
    build("left", {{"Photos/a.txt", 3}, {"Photos/b.txt", 3}, {"Photos/c.txt", 3}});
    build("right", {{"Photos/extra.txt", 1}});
    progress_.hook = [&](const Fact& fact) {
        if (copying(fact)) {
            stop_.request_stop();
        }
    };

    const FileSync::MirrorResult result = mirror("Photos/");

    EXPECT_FALSE(result.completed);
    EXPECT_FALSE(result.refused);
    EXPECT_FALSE(result.failure) << "a stop on request is no failure";
    EXPECT_EQ(progress_.entries(FileSync::EntryVerb::copying).size(), 1u);
    // The file in hand is finished and its figures told last; nothing is deleted.
    const auto names = names_in("right/Photos");
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(read_file("right/Photos/" + (names[0] == "extra.txt" ? names[1] : names[0])), "xxx");
    const auto lines = fact_lines(progress_);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "figures 1/3 files 3/9 bytes, written 3 in 0 s, checked 0 in 0 s");
}

#ifndef _WIN32
// The right root on a small file system of its own, to fill it.
class MirrorFullDiskTest : public MirrorSafetyTest {
protected:
    void SetUp() override
    {
        MirrorSafetyTest::SetUp();
        if (::mount("tmpfs", path("right").c_str(), "tmpfs", 0, "size=64k") != 0) {
            GTEST_SKIP() << "cannot mount a small file system here";
        }
        mounted_ = true;
    }

    void TearDown() override
    {
        if (mounted_) {
            ::umount2(path("right").c_str(), MNT_DETACH);
        }
        MirrorSafetyTest::TearDown();
    }

    bool mounted_ = false;
};

TEST_F(MirrorFullDiskTest, FullDiskKeepsTheOldFileAndTheNextRunCopiesIt)
{
    write_file("right/Photos/big.bin", 1024, 'o');
    write_file("left/Photos/big.bin", 256 * 1024, 'n');
    const std::string source = joined({left("Photos/"), "big.bin"});
    // The drive that fills during the copy: judged first, the run would be refused.
    adjust_ = [](FileSync::MirrorOptions& options) { options.check_space = false; };

    const FileSync::MirrorResult result = mirror("Photos/");

    EXPECT_EQ(result.files_skipped, 1);
    EXPECT_EQ(read_file("right/Photos/big.bin"), std::string(1024, 'o'));
    EXPECT_EQ(names_in("right/Photos"), std::vector<std::string>{"big.bin"});
    // The failed file, told once, and the last left out at the end.
    const auto left_out = progress_.left_out();
    ASSERT_EQ(paths_of(left_out), std::vector<std::string>{source});
    EXPECT_EQ(left_out[0].error, std::errc::no_space_on_device) << left_out[0].error.message();
    EXPECT_EQ(result.last_left_out.path, source);

    ASSERT_EQ(::mount("tmpfs", path("right").c_str(), "tmpfs", MS_REMOUNT, "size=1m"), 0);
    const FileSync::MirrorResult again = mirror("Photos/");

    EXPECT_EQ(again.files_copied, 1);
    EXPECT_EQ(read_file("right/Photos/big.bin"), std::string(256 * 1024, 'n'));
    EXPECT_EQ(names_in("right/Photos"), std::vector<std::string>{"big.bin"});
    EXPECT_EQ(progress_.left_out_paths(), std::vector<std::string>{source}) << "the second run left nothing out";
    EXPECT_FALSE(again.last_left_out);
}
#endif

} // namespace
} // namespace zembrill_test
