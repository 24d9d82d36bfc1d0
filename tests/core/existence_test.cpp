// SPDX-License-Identifier: Apache-2.0
#include "core/folder.hpp"

#include "support/temp_tree.hpp"

#include <string>

#include <gtest/gtest.h>

namespace {

using FileUtils::EntryKind;
using zembrill_test::TempTree;

struct Asked {
    const char* path; // relative, as the window joins an item to a root
    EntryKind kind;
};

// A folder item carries a trailing separator: asked with it, only a folder
// answers. A left folder x/ facing a right file x must find nothing on the
// right, on Windows too, where the system drops the separator.
class ExistenceTest : public TempTree, public ::testing::WithParamInterface<Asked> {};

TEST_P(ExistenceTest, TrailingSeparatorAsksForAFolder)
{
    build("", {{"x", 3}, {"d/"}});
    const Asked asked = GetParam();
    std::string path = root_ + "/" + asked.path;
    EXPECT_EQ(FileUtils::stat_path(path, true).kind, asked.kind);
    EXPECT_EQ(FileUtils::exists(path), asked.kind != EntryKind::missing);
}

INSTANTIATE_TEST_SUITE_P(Paths, ExistenceTest,
                         ::testing::Values(Asked{"x", EntryKind::file}, Asked{"x/", EntryKind::missing},
                                           Asked{"d/", EntryKind::folder}, Asked{"d", EntryKind::folder},
                                           Asked{"missing/", EntryKind::missing}));

#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(Backslash, ExistenceTest,
                         ::testing::Values(Asked{"x\\", EntryKind::missing}, Asked{"d\\", EntryKind::folder}));
#endif

} // namespace
