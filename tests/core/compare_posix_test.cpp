// SPDX-License-Identifier: Apache-2.0
// The tree check against folders another user cannot list, and against
// other file systems mounted in the copy: what cannot be seen, or is not
// the copy, is never taken for the same.
#include "core/compare.hpp"

#include "support/other_user.hpp"
#include "support/temp_tree.hpp"

#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

using zembrill_test::TempTree;

struct LockedCase {
    const char* name;
    const char* locked; // the folder made unreadable
    mode_t mode;        // 0: nothing in it can be seen; 0444: it lists, but its entries cannot be asked about
};

class UnlistableFolder : public TempTree, public ::testing::WithParamInterface<LockedCase> {};

// The check answers "different" and names what it could not see; a question
// that fails inside one of the pool's jobs never ends the program.
TEST_P(UnlistableFolder, MakesTheTreesDifferAndNamesIt)
{
    build("left", {{"a.txt", 1}, {"sub/"}, {"sub/b.txt", 2}});
    build("right", {{"a.txt", 1}, {"sub/"}, {"sub/b.txt", 2}});
    const std::string said = zembrill_test::as_other_user(root_, [&] {
        ::chmod(path(GetParam().locked).c_str(), GetParam().mode);
        FileUtils::Failure unseen;
        const bool same = FileUtils::are_directories_identical(path("left"), path("right"), {}, false, {}, &unseen);
        ::chmod(path(GetParam().locked).c_str(), 0755);
        return std::string(same ? "same" : "different") + " " + unseen.path;
    });
    const std::string locked = path(GetParam().locked);
    EXPECT_EQ(said.substr(0, said.find(' ')), "different");
    // What is named lies in the locked folder (or is it).
    EXPECT_EQ(said.substr(said.find(' ') + 1).rfind(locked, 0), 0U) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Sides, UnlistableFolder,
    ::testing::Values(LockedCase{"OnTheLeft", "left/sub", 0}, LockedCase{"OnTheRight", "right/sub", 0},
                      LockedCase{"TheLeftRoot", "left", 0}, LockedCase{"TheRightRoot", "right", 0},
                      LockedCase{"ListedButNotAskedOnTheLeft", "left/sub", 0444},
                      LockedCase{"ListedButNotAskedOnTheRight", "right/sub", 0444},
                      LockedCase{"LeftRootListedButNotAsked", "left", 0444}),
    [](const ::testing::TestParamInfo<LockedCase>& info) { return std::string(info.param.name); });

// A right folder with another file system mounted on it (a small one, or
// another path to a folder with the very names and sizes) is no copy of
// the left folder: the check never judges across a mount.
struct MountCase {
    const char* name;
    bool bind; // another path to the folder "elsewhere", else a small file system
};

class MountedOnTheRight : public TempTree, public ::testing::WithParamInterface<MountCase> {
protected:
    void TearDown() override
    {
        if (mounted_) {
            ::umount2(path("right/sub").c_str(), MNT_DETACH);
        }
        TempTree::TearDown();
    }

    bool mounted_ = false;
};

TEST_P(MountedOnTheRight, IsNoCopy)
{
    build("left", {{"a.txt", 1}, {"sub/b.txt", 2}});
    build("right", {{"a.txt", 1}, {"sub/"}});
    build("elsewhere", {{"b.txt", 2}});
    mounted_ = GetParam().bind
                   ? ::mount(path("elsewhere").c_str(), path("right/sub").c_str(), nullptr, MS_BIND, nullptr) == 0
                   : ::mount("tmpfs", path("right/sub").c_str(), "tmpfs", 0, "size=64k") == 0;
    if (!mounted_) {
        GTEST_SKIP() << "mounting is not allowed here";
    }
    if (!GetParam().bind) {
        build("right/sub", {{"b.txt", 2}});
    }
    ASSERT_TRUE(FileUtils::are_directories_identical(path("left/sub"), path("elsewhere")));
    EXPECT_FALSE(FileUtils::are_directories_identical(path("left"), path("right")));
}

INSTANTIATE_TEST_SUITE_P(Mounts, MountedOnTheRight,
                         ::testing::Values(MountCase{"ASmallFileSystem", false}, MountCase{"ABindMount", true}),
                         [](const ::testing::TestParamInfo<MountCase>& info) { return std::string(info.param.name); });

} // namespace
