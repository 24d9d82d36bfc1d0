// SPDX-License-Identifier: Apache-2.0
// Identity, not paths: bind mounts and links are other paths to the same
// folder, a mount is judged by mount (so a bind mount of the same file system
// counts), and the copy folder must still be the one the run started on.
// Judged by the end state of both trees and by what each run reported.
#include "engine/mounting_fixture.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <vector>

#include <gtest/gtest.h>

namespace zembrill_test {
namespace {

namespace fs = std::filesystem;

class MirrorIdentityTest : public MountingTest {
protected:
    // A run as the command line makes it: LEFT and RIGHT named by the user.
    FileSync::MirrorResult run(const std::string& left, const std::string& right, bool dry_run = false)
    {
        FileSync::MirrorOptions options;
        options.follow_right_item = true;
        options.dry_run = dry_run;
        return mirror_of(path(left), path(right), options);
    }
};

// The source lies inside the copy under another path: deleting the copy's
// "extra" work folder would delete the source itself, run after run.
TEST_F(MirrorIdentityTest, ASourceReachedThroughABindMountInsideTheCopyIsNeverDeleted)
{
    build("R", {{"study/thesis.txt", 7}, {"old.txt", 1}});
    if (!bind("R/study", "elsewhere/study")) {
        GTEST_SKIP() << "cannot mount here";
    }

    for (int round = 0; round < 2; ++round) {
        const FileSync::MirrorResult result = run("elsewhere/study", "R");

        EXPECT_FALSE(result.completed) << round;
        EXPECT_EQ(result.failure.error, make_error_code(FileUtils::RunErrc::source_inside_copy)) << round;
        EXPECT_EQ(read_file("R/study/thesis.txt"), "xxxxxxx") << round;
        EXPECT_EQ(read_file("elsewhere/study/thesis.txt"), "xxxxxxx") << round;
    }
}

// Deleting a right-hand extra that holds the source under another path
// stops at the source: nothing the extra lists after it is deleted either.
TEST_F(MirrorIdentityTest, DeletingStopsAtTheSourceFoundInsideAnExtra)
{
    std::vector<Entry> entries{{"old/study/thesis.txt", 7}, {"old.txt", 1}};
    for (int i = 0; i < 40; ++i) {
        entries.push_back({"old/f" + std::to_string(i) + ".txt", 1});
    }
    build("R", entries);
    if (!bind("R/old/study", "elsewhere/study")) {
        GTEST_SKIP() << "cannot mount here";
    }
    // The deletion meets the entries of R/old in the order they are listed.
    std::vector<std::string> order;
    for (const fs::directory_entry& entry : fs::directory_iterator(FileUtils::to_path(path("R/old")))) {
        order.push_back(FileUtils::to_utf8(entry.path().filename()));
    }
    const auto study = std::find(order.begin(), order.end(), "study");
    ASSERT_NE(study, order.end());
    const std::vector<std::string> after(study + 1, order.end());

    const FileSync::MirrorResult result = run("elsewhere/study", "R");

    EXPECT_FALSE(result.completed);
    EXPECT_EQ(result.failure.error, make_error_code(FileUtils::RunErrc::source_inside_copy));
    EXPECT_EQ(read_file("R/old/study/thesis.txt"), "xxxxxxx");
    for (const std::string& name : after) {
        EXPECT_TRUE(exists("R/old/" + name)) << name << " was deleted after the source was met";
    }
}

// A bind mount of a folder of the source inside a copy that is level with
// the source: it is still said and left as it is, never passed over as
// up to date.
TEST_F(MirrorIdentityTest, AMountInsideALevelCopyIsSaid)
{
    build("L", {{"x/a.txt", 1}, {"y/a.txt", 1}});
    build("R", {{"x/"}, {"y/a.txt", 1}});
    if (!bind("L/y", "R/x")) {
        GTEST_SKIP() << "cannot mount here";
    }

    const FileSync::MirrorResult result = run("L", "R");

    EXPECT_EQ(result.folders_skipped, 1);
    EXPECT_EQ(result.last_left_out.error, make_error_code(FileUtils::RunErrc::mount_point))
        << result.last_left_out.path;
    EXPECT_EQ(result.files_copied, 0);
    EXPECT_EQ(names_in("L/y"), std::vector<std::string>{"a.txt"});
}

// The copy is a bind mount of a folder of the source: that folder is
// reported and not entered, so the copy never holds a copy of itself.
TEST_F(MirrorIdentityTest, ACopyReachedFromTheSourceIsNotCopiedIntoItself)
{
    build("L", {{"a.txt", 2}, {"backup/"}});
    if (!bind("L/backup", "copy")) {
        GTEST_SKIP() << "cannot mount here";
    }

    for (int round = 0; round < 3; ++round) {
        const FileSync::MirrorResult result = run("L", "copy");
        EXPECT_EQ(result.folders_skipped, 1) << round;
    }

    EXPECT_EQ(names_in("copy"), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(names_in("L/backup"), std::vector<std::string>{"a.txt"});
    EXPECT_NE(fact_text(progress_).find("left out " + joined({path("L"), "backup"})), std::string::npos)
        << fact_text(progress_);
    EXPECT_NE(progress_.entries().size(), 0u);
}

// A bind mount of the same file system inside a right-hand extra: the
// device is the same, the mount is not. What it shows lies outside both
// roots and stays.
TEST_F(MirrorIdentityTest, DeletingNeverEntersABindMountOfTheSameFileSystem)
{
    build("left", {{"Photos/keep.txt", 1}});
    build("right", {{"Photos/keep.txt", 1}, {"Photos/old/a.txt", 2}});
    build("outside", {{"precious.txt", 9}});
    if (!bind("outside", "right/Photos/old/view")) {
        GTEST_SKIP() << "cannot mount here";
    }

    const FileSync::MirrorResult result = mirror("Photos/");

    EXPECT_EQ(read_file("outside/precious.txt"), std::string(9, 'x'));
    EXPECT_GE(result.deletions_failed, 1);
    EXPECT_NE(fact_text(progress_).find("left out " + joined({right("Photos/"), "old", "view"})), std::string::npos)
        << fact_text(progress_);
}

// Nor is anything copied into one.
TEST_F(MirrorIdentityTest, CopyingNeverWritesIntoABindMountOfTheSameFileSystem)
{
    build("left", {{"Photos/view/new.txt", 3}});
    build("right", {{"Photos/"}});
    build("outside", {{"mine.txt", 2}});
    if (!bind("outside", "right/Photos/view")) {
        GTEST_SKIP() << "cannot mount here";
    }

    const FileSync::MirrorResult result = mirror("Photos/");

    EXPECT_EQ(names_in("outside"), std::vector<std::string>{"mine.txt"});
    EXPECT_EQ(result.folders_skipped, 1);
}

// The copy drive goes away mid-run: what the run wrote went with it, so the
// run does not say it is done.
TEST_F(MirrorIdentityTest, ACopyDriveUnmountedMidRunIsAFailureNotADoneRun)
{
    build("left", {{"Photos/a.txt", 3}, {"Photos/b.txt", 4}, {"Photos/c.txt", 5}});
    if (!mount_tmpfs("usb")) {
        GTEST_SKIP() << "cannot mount a file system here";
    }
    bool unmounted = false;
    progress_.hook = [&](const RecordedProgress::Fact& fact) {
        if (fact.kind == RecordedProgress::Kind::figures && fact.figures.files_done == 1 && !unmounted) {
            unmounted = ::umount2(path("usb").c_str(), MNT_DETACH) == 0;
        }
    };

    const FileSync::MirrorResult result = run("left/Photos", "usb");

    ASSERT_TRUE(unmounted);
    EXPECT_FALSE(result.completed);
    EXPECT_FALSE(result.refused);
    EXPECT_EQ(result.failure.path, path("usb")) << result.failure.error.message();
    EXPECT_EQ(result.failure.error, make_error_code(FileUtils::RunErrc::copy_changed));
    EXPECT_TRUE(names_in("usb").empty()); // nothing landed under the bare mount point
}

// A file LEFT is judged by identity too, and never replaces a folder the
// user named.
TEST_F(MirrorIdentityTest, AFileSourceInsideTheCopyOrFacingAFolderIsRefused)
{
    build("Y", {{"notes.txt", 5}, {"other.txt", 2}});
    build("Backups", {{"2025/a.txt", 3}});
    struct Case {
        const char* left;
        const char* right;
        FileUtils::RunErrc why;
    };
    for (const Case& c : {Case{"Y/notes.txt", "Y", FileUtils::RunErrc::source_inside_copy},
                          Case{"Y/notes.txt", "Backups", FileUtils::RunErrc::file_onto_folder},
                          Case{"Y/notes.txt", "Backups/", FileUtils::RunErrc::file_onto_folder},
                          Case{"Y/notes.txt", "Missing/", FileUtils::RunErrc::file_onto_folder}}) {
        const FileSync::MirrorResult result = run(c.left, c.right);

        EXPECT_TRUE(result.refused) << c.right;
        EXPECT_EQ(result.failure.error, make_error_code(c.why)) << c.right;
    }
    EXPECT_EQ(names_in("Y"), (std::vector<std::string>{"notes.txt", "other.txt"}));
    EXPECT_EQ(read_file("Backups/2025/a.txt"), "xxx");
    EXPECT_FALSE(exists("Missing"));
}

// RIGHT that is missing is made only inside a folder that is there; a dry
// run says what the run does, for a RIGHT that is a dangling link too.
TEST_F(MirrorIdentityTest, ACopyFolderIsMadeOnlyInsideAFolderThatIsThere)
{
    build("left", {{"Photos/a.txt", 3}});
    fs::create_directory_symlink(FileUtils::to_path(path("nowhere")), FileUtils::to_path(path("dangling")));
    struct Case {
        const char* right;
        bool refused;
        std::error_code why;
    };
    for (const Case& c : {Case{"gone/Photos", true, FileUtils::RunErrc::copy_missing},
                          Case{"dangling", true, FileUtils::RunErrc::link_to_missing_folder},
                          Case{"new", false, {}}}) {
        const FileSync::MirrorResult dry = run("left/Photos", c.right, true);
        const FileSync::MirrorResult real = run("left/Photos", c.right);

        for (const FileSync::MirrorResult* result : {&dry, &real}) {
            EXPECT_EQ(result->refused, c.refused) << c.right;
            EXPECT_EQ(result->completed, !c.refused) << c.right;
            EXPECT_EQ(result->failure.error, c.why) << c.right;
            EXPECT_EQ(result->created_copy_folder, !c.refused) << c.right;
        }
    }
    EXPECT_FALSE(exists("gone"));
    EXPECT_FALSE(exists("nowhere"));
    EXPECT_EQ(read_file("new/a.txt"), "xxx");
}

} // namespace
} // namespace zembrill_test
