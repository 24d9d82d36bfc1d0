// SPDX-License-Identifier: Apache-2.0
// The tree check against folders another user cannot list: what cannot be
// seen is never taken for the same.
#include "core/compare.hpp"

#include "support/other_user.hpp"
#include "support/temp_tree.hpp"

#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

using zembrill_test::TempTree;

// Builds two equal trees, takes all permissions from one folder and expects the tree check to find
// a difference. A case names the folder to lock: a root or its sub, on the left or the right. The
// check runs inside as_other_user, and its verdict comes back as a string.
struct LockedCase {
    const char* name;
    const char* locked; // the folder made unreadable
};

class UnlistableFolder : public TempTree, public ::testing::WithParamInterface<LockedCase> {};

TEST_P(UnlistableFolder, MakesTheTreesDiffer)
{
    // Equal on purpose: a.txt has 1 byte and sub is empty on both sides, so only the lock can make
    // them differ.
    build("left", {{"a.txt", 1}, {"sub/"}});
    build("right", {{"a.txt", 1}, {"sub/"}});
    const std::string said = zembrill_test::as_other_user(root_, [&] {
        ::chmod(path(GetParam().locked).c_str(), 0);
        const bool same = FileUtils::are_directories_identical(path("left"), path("right"));
        ::chmod(path(GetParam().locked).c_str(), 0755);
        return std::string(same ? "same" : "different");
    });
    EXPECT_EQ(said, "different");
}

INSTANTIATE_TEST_SUITE_P(Sides, UnlistableFolder,
                         ::testing::Values(LockedCase{"OnTheLeft", "left/sub"}, LockedCase{"OnTheRight", "right/sub"},
                                           LockedCase{"TheLeftRoot", "left"}, LockedCase{"TheRightRoot", "right"}),
                         [](const ::testing::TestParamInfo<LockedCase>& info) { return std::string(info.param.name); });

} // namespace
