// SPDX-License-Identifier: Apache-2.0
// The mirror against faults made at the file-system boundary: a source drive
// unmounted mid-run, a file system mounted inside the copy, entries another
// user cannot read, trees deeper than the path limit, sparse and setuid
// files. Judged by the end state of both trees and by what the run reported.
#include "engine/mounting_fixture.hpp"
#include "support/other_user.hpp"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace zembrill_test {
namespace {

namespace fs = std::filesystem;

class MirrorBoundaryTest : public MountingTest {
protected:
    void TearDown() override
    {
        // Deeper than the path limit: the standard library cannot remove it.
        const std::string remove = "rm -rf '" + root_ + "'";
        MountingTest::TearDown(); // unmounts first
        (void)std::system(remove.c_str());
    }
};

TEST_F(MirrorBoundaryTest, ASourceDriveUnmountedMidRunLeavesTheCopyWhole)
{
    if (!mount_tmpfs("left/Photos")) {
        GTEST_SKIP() << "cannot mount a file system here";
    }
    build("left", {{"Photos/a.txt", 3}, {"Photos/b.txt", 4}, {"Photos/sub/c.txt", 5}});
    build("right", {{"Photos/a.txt", 3}, {"Photos/extra.txt", 6}, {"Photos/sub/c.txt", 5}, {"Photos/sub/old.txt", 1},
                    {"Photos/gone/d.txt", 2}});
    bool unmounted = false;
    progress_.hook = [&](const RecordedProgress::Fact& fact) {
        if (fact.kind == RecordedProgress::Kind::figures && fact.figures.files_done == 1 && !unmounted) {
            unmounted = ::umount2(path("left/Photos").c_str(), MNT_DETACH) == 0;
        }
    };

    const FileSync::MirrorResult result = mirror("Photos/");

    ASSERT_TRUE(unmounted);
    EXPECT_TRUE(names_in("left/Photos").empty()); // what the unmount leaves behind
    EXPECT_EQ(result.entries_deleted, 0);
    EXPECT_TRUE(progress_.deleted().empty());
    EXPECT_EQ(names_in("right/Photos"), (std::vector<std::string>{"a.txt", "b.txt", "extra.txt", "gone", "sub"}));
    EXPECT_EQ(names_in("right/Photos/sub"), (std::vector<std::string>{"c.txt", "old.txt"}));
    EXPECT_TRUE(progress_.left_out(left("Photos/"))) << fact_text(progress_);
    EXPECT_TRUE(result.completed || result.failure) << "the run came to its end";
}

TEST_F(MirrorBoundaryTest, DeletingNeverEntersAnotherFileSystem)
{
    build("left", {{"Photos/keep.txt", 1}});
    build("right", {{"Photos/keep.txt", 1}, {"Photos/old/a.txt", 2}});
    if (!mount_tmpfs("right/Photos/old/usb")) {
        GTEST_SKIP() << "cannot mount a file system here";
    }
    write_file("right/Photos/old/usb/precious.txt", 9);

    const FileSync::MirrorResult result = mirror("Photos/");

    EXPECT_EQ(read_file("right/Photos/old/usb/precious.txt"), std::string(9, 'x'));
    EXPECT_GE(result.deletions_failed, 1);
    const std::string usb = joined({right("Photos/"), "old", "usb"});
    EXPECT_TRUE(progress_.left_out(usb)) << fact_text(progress_);
    EXPECT_EQ(result.last_left_out.path, usb);
}

// What cannot be read is reported with the system's own words, counted, and
// keeps its right-hand copy; the rest of the run goes on.
TEST_F(MirrorBoundaryTest, WhatAnotherUserCannotReadIsReportedAndItsCopyKept)
{
    build("left", {{"Photos/a.txt", 3}, {"Photos/locked/b.txt", 4}, {"Photos/secret.txt", 5}, {"Photos/ro/c.txt", 2},
                   {"Photos/ro/new/"}});
    build("right", {{"Photos/extra.txt", 6}, {"Photos/locked/old.txt", 1}, {"Photos/ro/"}});
    const std::string said = as_other_user(root_, [&] {
        ::chmod(path("left/Photos/locked").c_str(), 0);
        ::chmod(path("left/Photos/secret.txt").c_str(), 0);
        ::chmod(path("right/Photos/ro").c_str(), 0555);
        const FileSync::MirrorResult result = mirror("Photos/");
        ::chmod(path("left/Photos/locked").c_str(), 0755);
        ::chmod(path("right/Photos/ro").c_str(), 0755);
        return std::to_string(result.files_skipped) + " " + std::to_string(result.folders_skipped) + " " +
               std::to_string(result.entries_deleted) + "\n" + fact_text(progress_) + "--\n" +
               result.last_left_out.path + "\n--\n" +
               (FileUtils::out_of_space(result.last_left_out.error) ? "full" : "");
    });

    // secret.txt and ro/c.txt could not be copied; locked could not be listed,
    // ro/new could not be made.
    EXPECT_EQ(said.substr(0, said.find('\n')), "2 2 1") << said;
    EXPECT_EQ(read_file("right/Photos/a.txt"), "xxx");
    EXPECT_EQ(names_in("right/Photos/locked"), std::vector<std::string>{"old.txt"});
    EXPECT_FALSE(exists("right/Photos/extra.txt"));
    EXPECT_FALSE(exists("right/Photos/secret.txt"));
    for (const std::string& name : {std::string("secret.txt"), std::string("locked")}) {
        EXPECT_NE(said.find("left out " + joined({left("Photos/"), name}) + ": "), std::string::npos) << said;
    }
    EXPECT_NE(said.find("(" + std::make_error_code(std::errc::permission_denied).message() + ")"), std::string::npos)
        << said;
    EXPECT_EQ(said.find("\n--\nfull"), std::string::npos) << said;
}

// A right-hand entry the run cannot delete stays where it is, is reported and
// counted as a failed deletion, and is never shown or counted as deleted.
TEST_F(MirrorBoundaryTest, ADeletionThatFailsIsReportedAndNeverShownAsDone)
{
    build("left", {{"Photos/a.txt", 1}, {"Photos/ro/"}});
    build("right", {{"Photos/a.txt", 1}, {"Photos/gone.txt", 2}, {"Photos/ro/stale.txt", 3}, {"Photos/ro/old/"}});
    const std::string said = as_other_user(root_, [&] {
        ::chmod(path("right/Photos/ro").c_str(), 0555);
        const FileSync::MirrorResult result = mirror("Photos/");
        ::chmod(path("right/Photos/ro").c_str(), 0755);
        return std::to_string(result.entries_deleted) + " " + std::to_string(result.deletions_failed) + "\n" +
               fact_text(progress_) + "--\n" + result.last_left_out.path;
    });

    EXPECT_EQ(said.substr(0, said.find('\n')), "1 2") << said;
    EXPECT_EQ(names_in("right/Photos"), (std::vector<std::string>{"a.txt", "ro"}));
    EXPECT_EQ(names_in("right/Photos/ro"), (std::vector<std::string>{"old", "stale.txt"}));
    for (const char* name : {"stale.txt", "old"}) {
        const std::string target = joined({right("Photos/"), "ro", name});
        EXPECT_NE(said.find("left out " + target + ": "), std::string::npos) << said;
        EXPECT_EQ(said.find("deleting " + target), std::string::npos) << said;
        EXPECT_EQ(said.find("deleting folder " + target), std::string::npos) << said;
    }
    EXPECT_NE(said.find("deleting " + joined({right("Photos/"), "gone.txt"}) + "\n"), std::string::npos) << said;
    // The run ends on an entry left out, in sight.
    EXPECT_NE(said.find("--\n" + joined({right("Photos/"), "ro"})), std::string::npos) << said;
}

// A left link that cannot be followed for another reason than a missing
// target (a loop of links) is still a name the left holds: it is reported
// and its right-hand copy stays.
TEST_F(MirrorBoundaryTest, LeftLinksInALoopKeepTheirCopies)
{
    build("left", {{"Photos/a.txt", 1}});
    build("right", {{"Photos/a.txt", 1}, {"Photos/self.txt", 2}, {"Photos/ping.txt", 3}, {"Photos/pong.txt", 4}});
    ASSERT_EQ(::symlink("self.txt", path("left/Photos/self.txt").c_str()), 0);
    ASSERT_EQ(::symlink("pong.txt", path("left/Photos/ping.txt").c_str()), 0);
    ASSERT_EQ(::symlink("ping.txt", path("left/Photos/pong.txt").c_str()), 0);

    const FileSync::MirrorResult result = mirror("Photos/");

    EXPECT_EQ(result.entries_deleted, 0);
    EXPECT_EQ(result.files_skipped, 3);
    EXPECT_EQ(names_in("right/Photos"), (std::vector<std::string>{"a.txt", "ping.txt", "pong.txt", "self.txt"}));
    EXPECT_EQ(read_file("right/Photos/self.txt"), "xx");
    for (const char* name : {"self.txt", "ping.txt", "pong.txt"}) {
        EXPECT_TRUE(progress_.left_out(joined({left("Photos/"), name}))) << fact_text(progress_);
    }
}

// On a drive that tells case apart, a right-hand name differing from a left
// name only in case is an extra like any other: it goes, and the left entry
// is copied under its own name. (With moves on, the folder holding the same
// tree would be renamed instead: that is the moves' test.)
TEST_F(MirrorBoundaryTest, ANameDifferingOnlyInCaseIsAnExtra)
{
    build("left", {{"Docs/photos.txt", 4}, {"Docs/sub/a.txt", 1}});
    build("right", {{"Docs/Photos.txt", 4}, {"Docs/Sub/a.txt", 1}});
    adjust_ = [](FileSync::MirrorOptions& options) { options.moves = false; };

    const FileSync::MirrorResult result = mirror("Docs/");

    EXPECT_EQ(result.files_copied, 2);
    EXPECT_EQ(result.entries_deleted, 2);
    EXPECT_EQ(names_in("right/Docs"), (std::vector<std::string>{"photos.txt", "sub"}));
    EXPECT_EQ(names_in("right/Docs/sub"), std::vector<std::string>{"a.txt"});
}

// The copy pass does not write into a file system mounted inside the copy
// either: that folder is reported and left as it is.
TEST_F(MirrorBoundaryTest, CopyingNeverWritesIntoAnotherFileSystem)
{
    build("left", {{"Photos/a.txt", 1}, {"Photos/usb/b.txt", 2}, {"Photos/usb/c.txt", 3}});
    build("right", {{"Photos/"}});
    if (!mount_tmpfs("right/Photos/usb")) {
        GTEST_SKIP() << "cannot mount a file system here";
    }
    write_file("right/Photos/usb/c.txt", 9);
    write_file("right/Photos/usb/precious.txt", 5);

    const FileSync::MirrorResult result = mirror("Photos/");

    EXPECT_EQ(read_file("right/Photos/a.txt"), "x");
    EXPECT_EQ(names_in("right/Photos/usb"), (std::vector<std::string>{"c.txt", "precious.txt"}));
    EXPECT_EQ(read_file("right/Photos/usb/c.txt"), std::string(9, 'x'));
    EXPECT_EQ(result.folders_skipped, 1);
    const std::string usb = joined({right("Photos/"), "usb"});
    EXPECT_TRUE(progress_.left_out(usb)) << fact_text(progress_);
}

// A right folder found level with its left one (nothing to do there) that
// becomes a mount point before the copy pass reaches it is left alone and
// reported, as any mount point inside the copy: never told up to date from
// what the folder under the mount held.
TEST_F(MirrorBoundaryTest, ALevelFolderMountedOverMidRunIsReportedNotToldUpToDate)
{
    build("left", {{"Photos/a.txt", 1}, {"Photos/usb/b.txt", 2}});
    build("right", {{"Photos/usb/b.txt", 2}});
    build("elsewhere", {{"b.txt", 9}});
    bool mounted = false;
    bool refused = false;
    progress_.hook = [&](const RecordedProgress::Fact& fact) {
        if (mounted || refused || fact.kind != RecordedProgress::Kind::entry ||
            fact.entry.verb != FileSync::EntryVerb::copying) {
            return;
        }
        mounted = bind("elsewhere", "right/Photos/usb");
        refused = !mounted;
    };

    const FileSync::MirrorResult result = mirror("Photos/");

    if (refused) {
        GTEST_SKIP() << "cannot bind-mount here";
    }
    ASSERT_TRUE(mounted);
    EXPECT_EQ(read_file("right/Photos/a.txt"), "x");
    EXPECT_EQ(read_file("elsewhere/b.txt"), std::string(9, 'x'));
    EXPECT_EQ(result.folders_skipped, 1);
    EXPECT_EQ(result.files_up_to_date, 0);
    const std::string usb = joined({right("Photos/"), "usb"});
    EXPECT_TRUE(progress_.left_out(usb)) << fact_text(progress_);
}

// Right-hand folders swapped for links to another folder after the run
// listed them are never entered: nothing is written or deleted through them.
TEST_F(MirrorBoundaryTest, RightFoldersSwappedForLinksMidRunAreNotEntered)
{
    build("left", {{"Photos/a.txt", 1}, {"Photos/sub/f.txt", 2}});
    build("right", {{"Photos/sub/"}, {"Photos/old/x.txt", 3}});
    build("outside", {{"precious.txt", 7}});
    bool swapped = false;
    progress_.hook = [&](const RecordedProgress::Fact& fact) {
        if (swapped || fact.kind != RecordedProgress::Kind::entry || fact.entry.verb != FileSync::EntryVerb::copying) {
            return;
        }
        for (const std::string name : {"sub", "old"}) {
            fs::rename(FileUtils::to_path(path("right/Photos/" + name)), FileUtils::to_path(path("right/" + name)));
            fs::create_directory_symlink(FileUtils::to_path(path("outside")),
                                         FileUtils::to_path(path("right/Photos/" + name)));
        }
        swapped = true;
    };

    mirror("Photos/");

    ASSERT_TRUE(swapped);
    EXPECT_EQ(names_in("outside"), std::vector<std::string>{"precious.txt"});
    EXPECT_EQ(read_file("outside/precious.txt"), std::string(7, 'x'));
    EXPECT_EQ(names_in("right/old"), std::vector<std::string>{"x.txt"});
}

// Makes `depth` folders of long names below `relative` through open folders
// (no path would reach that deep) and a file at the bottom.
void make_deep(const std::string& start, int depth, const std::string& file, char fill)
{
    int folder = ::open(start.c_str(), O_RDONLY | O_DIRECTORY);
    const std::string name(200, 'd');
    for (int level = 0; level < depth; ++level) {
        ::mkdirat(folder, name.c_str(), 0755);
        const int next = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(folder);
        folder = next;
    }
    const int out = ::openat(folder, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    (void)!::write(out, std::string(3, fill).data(), 3);
    ::close(out);
    ::close(folder);
}

// What sits at the bottom of a deep tree: the names there, or "" if it cannot be reached.
std::string bottom_of(const std::string& start, int depth)
{
    int folder = ::open(start.c_str(), O_RDONLY | O_DIRECTORY);
    const std::string name(200, 'd');
    for (int level = 0; level < depth && folder >= 0; ++level) {
        const int next = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(folder);
        folder = next;
    }
    if (folder < 0) {
        return "";
    }
    std::string names;
    const int copy = ::dup(folder);
    ::close(folder);
    DIR* listing = ::fdopendir(copy);
    for (const dirent* entry; listing != nullptr && (entry = ::readdir(listing)) != nullptr;) {
        const std::string text = entry->d_name;
        if (text != "." && text != "..") {
            names += names.empty() ? text : "," + text;
        }
    }
    if (listing != nullptr) {
        ::closedir(listing);
    }
    return names;
}

TEST_F(MirrorBoundaryTest, CopiesAndCleansTreesDeeperThanThePathLimit)
{
    build("left", {{"Photos/top.txt", 1}});
    build("right", {{"Photos/"}});
    constexpr int depth = 30; // 30 names of 200 bytes: past the 4096-byte path limit
    make_deep(path("left/Photos"), depth, "bottom.txt", 'l');
    make_deep(path("right/Photos"), depth, "stale.txt", 'r');

    const FileSync::MirrorResult result = mirror("Photos/");

    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.files_skipped + result.folders_skipped, 0) << fact_text(progress_);
    EXPECT_EQ(result.files_copied, 2);
    EXPECT_EQ(result.entries_deleted, 1);
    EXPECT_EQ(bottom_of(path("right/Photos"), depth), "bottom.txt");
}

TEST_F(MirrorBoundaryTest, SparseFilesKeepTheirHolesAndSetuidBitsStayBehind)
{
    build("left", {{"Photos/"}});
    const std::string sparse = path("left/Photos/disk.img");
    {
        const int out = ::open(sparse.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(out, 0);
        ASSERT_EQ(::pwrite(out, "data", 4, 512 * 1024 * 1024), 4);
        ASSERT_EQ(::ftruncate(out, off_t{1} << 30), 0);
        ::close(out);
    }
    write_file("left/Photos/tool", 8);
    ASSERT_EQ(::chmod(path("left/Photos/tool").c_str(), 06755), 0);

    const FileSync::MirrorResult result = mirror("Photos/");

    EXPECT_EQ(result.files_copied, 2);
    struct stat copy {};
    ASSERT_EQ(::stat(path("right/Photos/disk.img").c_str(), &copy), 0);
    EXPECT_EQ(copy.st_size, off_t{1} << 30);
    EXPECT_LT(copy.st_blocks * 512, 16 * 1024 * 1024);
    char data[4] = {};
    const int in = ::open(path("right/Photos/disk.img").c_str(), O_RDONLY);
    ASSERT_EQ(::pread(in, data, 4, 512 * 1024 * 1024), 4);
    ::close(in);
    EXPECT_EQ(std::string(data, 4), "data");
    ASSERT_EQ(::stat(path("right/Photos/tool").c_str(), &copy), 0);
    EXPECT_EQ(copy.st_mode & 07777, 0755u);
}

// A pipe cannot be copied: it is reported in the system's words, never as a
// full disk, and the right-hand entry of its name stays.
TEST_F(MirrorBoundaryTest, APipeIsReportedInTheSystemsWords)
{
    build("left", {{"Photos/a.txt", 1}});
    build("right", {{"Photos/pipe", 4}});
    ASSERT_EQ(::mkfifo(path("left/Photos/pipe").c_str(), 0644), 0);

    const FileSync::MirrorResult result = mirror("Photos/");

    EXPECT_EQ(result.files_skipped, 1);
    const std::string source = joined({left("Photos/"), "pipe"});
    // The system's own code, never one of the run's reasons nor a full disk.
    EXPECT_EQ(result.last_left_out.path, source);
    EXPECT_NE(result.last_left_out.error.category(), FileUtils::run_category()) << fact_text(progress_);
    EXPECT_TRUE(result.last_left_out.error) << fact_text(progress_);
    EXPECT_FALSE(FileUtils::out_of_space(result.last_left_out.error)) << fact_text(progress_);
    EXPECT_EQ(read_file("right/Photos/pipe"), "xxxx");
}

// A copy drive with room for the new copies once their old ones are gone:
// the replacements waiting beside their old copies go in place when the
// drive fills, and every file is replaced (before, two in three were
// reported "No space left on device", run after run). Small files are
// copied ahead on threads of their own, larger ones by the copy pass.
struct FullDriveCase {
    const char* name;
    int files;
    std::uint64_t size;
};

class FullCopyDrive : public MirrorBoundaryTest, public ::testing::WithParamInterface<FullDriveCase> {};

TEST_P(FullCopyDrive, MakesRoomBeforeGivingUpAReplacement)
{
    if (!mount_tmpfs("right/Docs")) {
        GTEST_SKIP() << "mounting is not allowed here";
    }
    const FullDriveCase& c = GetParam();
    std::vector<Entry> left_files;
    std::vector<Entry> right_files;
    for (int i = 0; i < c.files; ++i) {
        left_files.push_back({"Docs/f" + std::to_string(i), c.size});
        right_files.push_back({"Docs/f" + std::to_string(i), c.size + 7});
    }
    build("left", left_files);
    build("right", right_files);
    // Every file replaced on a drive that fills: what the guards would refuse
    // before the first write is here the point.
    adjust_ = [](FileSync::MirrorOptions& options) {
        options.check_space = false;
        options.mass_guard = false;
    };

    const FileSync::MirrorResult result = mirror("Docs/");

    EXPECT_TRUE(result.completed) << fact_text(progress_);
    EXPECT_EQ(result.files_skipped, 0) << fact_text(progress_);
    EXPECT_EQ(result.files_copied, c.files);
    for (int i = 0; i < c.files; ++i) {
        EXPECT_EQ(fs::file_size(FileUtils::to_path(path("right/Docs/f" + std::to_string(i)))), c.size) << i;
    }
}

// The drive holds 4 MiB: the old copies take most of it.
INSTANTIATE_TEST_SUITE_P(Sizes, FullCopyDrive,
                         ::testing::Values(FullDriveCase{"SmallFilesCopiedAhead", 150, 16 * 1024},
                                           FullDriveCase{"LargeFilesCopiedHere", 2, (std::uint64_t{5} << 20) / 4}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zembrill_test
