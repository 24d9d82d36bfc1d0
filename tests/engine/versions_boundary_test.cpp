// SPDX-License-Identifier: Apache-2.0
// Versions at the file-system boundary: a move never crosses a mount (it
// would be a copy, or carry a file system along), and a run killed between
// moving an old copy aside and putting its new copy in place loses neither.
#include "engine/mounting_fixture.hpp"

#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace zembrill_test {
namespace {

class VersionsBoundary : public MountingTest {
protected:
    FileSync::MirrorResult mirror_keeping(const std::string& item, const std::string& store)
    {
        FileSync::MirrorOptions options;
        options.versions.folder = store;
        options.versions.prefix = {item};
        return mirror_of(left(item), right(item), options);
    }
};

// A mount inside the copy, where the left has nothing: as the entry itself,
// or below it. The move would take a file system along: refused, reported,
// and everything stays where it was.
struct MountCase {
    const char* label;
    const char* mount;   // relative to right/Photos
    const char* entry;   // the extra that holds it
};

class VersionsAcrossMounts : public VersionsBoundary, public ::testing::WithParamInterface<MountCase> {};

TEST_P(VersionsAcrossMounts, AMoveThatWouldCrossAMountIsRefusedAndTheEntryKept)
{
    build("left", {{"Photos/keep.txt", 1}});
    build("right", {{"Photos/keep.txt", 1}, {"Photos/gone.txt", 2}});
    const std::string mount = std::string("right/Photos/") + GetParam().mount;
    if (!mount_tmpfs(mount)) {
        GTEST_SKIP() << "cannot mount a file system here";
    }
    write_file(mount + "/precious.txt", 9);
    write_file(std::string("right/Photos/") + GetParam().entry + "/beside.txt", 3);

    const FileSync::MirrorResult result = mirror_keeping("Photos", path("right/.zembrill-versions"));

    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.entries_versioned, 1); // gone.txt only
    EXPECT_EQ(result.deletions_failed, 1);
    EXPECT_EQ(read_file(mount + "/precious.txt"), std::string(9, 'x'));
    EXPECT_EQ(read_file(std::string("right/Photos/") + GetParam().entry + "/beside.txt"), "xxx");
    const std::string shown = joined({right("Photos"), GetParam().entry});
    EXPECT_TRUE(progress_.left_out(shown)) << fact_text(progress_);
    EXPECT_FALSE(exists("right/Photos/gone.txt"));
}

INSTANTIATE_TEST_SUITE_P(Versions, VersionsAcrossMounts,
                         ::testing::Values(MountCase{"TheEntryIsAMountPoint", "usb", "usb"},
                                           MountCase{"AMountBelowTheEntry", "old/deep/usb", "old"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(VersionsBoundary, AVersionsFolderOnAnotherDriveIsRefused)
{
    build("left", {{"a.txt", 1}});
    build("right", {{"b.txt", 1}});
    if (!mount_tmpfs("elsewhere")) {
        GTEST_SKIP() << "cannot mount a file system here";
    }
    FileSync::MirrorOptions options;
    options.follow_right_item = true;
    options.versions.folder = path("elsewhere/versions");

    const FileSync::MirrorResult result = mirror_of(path("left"), path("right"), options);

    EXPECT_TRUE(result.refused);
    EXPECT_EQ(result.failure.error, FileUtils::RunErrc::versions_other_drive) << result.failure.error.message();
    EXPECT_EQ(result.failure.path, path("elsewhere/versions"));
    EXPECT_EQ(result.failure.other_path, path("right"));
    EXPECT_TRUE(exists("right/b.txt"));
    EXPECT_FALSE(exists("right/a.txt"));
    EXPECT_FALSE(exists("elsewhere/versions"));
}

// The process dies the moment the old copy is in the versions, before the
// new copy takes its place: both are on the disk, and the next run ends
// the job.
TEST_F(VersionsBoundary, AKillBetweenTheTwoRenamesLosesNeitherCopy)
{
    build("left", {});
    build("right", {});
    write_file("left/Photos/a.txt", 3, 'n');
    write_file("right/Photos/a.txt", 7, 'o');
    const pid_t child = ::fork();
    if (child == 0) {
        FileSync::MirrorOptions options;
        options.versions.folder = path("right/.zembrill-versions");
        options.versions.prefix = {"Photos"};
        options.on_versioned = [](const std::string&) { ::_exit(0); };
        mirror_of(left("Photos"), right("Photos"), options);
        ::_exit(1); // never reached the hook
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The old copy is in the run folder; the new one waits complete beside its place.
    const std::vector<std::string> runs = names_in("right/.zembrill-versions");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(read_file("right/.zembrill-versions/" + runs[0] + "/Photos/a.txt"), "ooooooo");
    const std::vector<std::string> beside = names_in("right/Photos");
    ASSERT_EQ(beside.size(), 1u);
    EXPECT_TRUE(beside[0].ends_with(".tmp")) << beside[0];
    EXPECT_EQ(read_file("right/Photos/" + beside[0]), "nnn");

    const FileSync::MirrorResult next = mirror_keeping("Photos", path("right/.zembrill-versions"));
    EXPECT_TRUE(next.completed);
    EXPECT_EQ(names_in("right/Photos"), (std::vector<std::string>{"a.txt"}));
    EXPECT_EQ(read_file("right/Photos/a.txt"), "nnn");
    EXPECT_EQ(read_file("right/.zembrill-versions/" + runs[0] + "/Photos/a.txt"), "ooooooo");
}

} // namespace
} // namespace zembrill_test
