// SPDX-License-Identifier: Apache-2.0
#include "core/entry_info.hpp"

#include "support/temp_tree.hpp"

#include <string>

#include <gtest/gtest.h>

namespace {

using FileUtils::Presence;
using zembrill_test::TempTree;

struct Asked {
    const char* path; // relative, as the window joins an item to a root
    Presence presence;
    bool folder;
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
    const FileUtils::EntryInfo info = FileUtils::query_entry(path);
    EXPECT_EQ(info.presence, asked.presence);
    EXPECT_EQ(info.folder, asked.folder);
    EXPECT_EQ(FileUtils::exists(path), asked.presence == Presence::present);
}

INSTANTIATE_TEST_SUITE_P(Paths, ExistenceTest,
                         ::testing::Values(Asked{"x", Presence::present, false}, Asked{"x/", Presence::absent, false},
                                           Asked{"d/", Presence::present, true}, Asked{"d", Presence::present, true},
                                           Asked{"missing/", Presence::absent, false}));

#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(Backslash, ExistenceTest,
                         ::testing::Values(Asked{"x\\", Presence::absent, false},
                                           Asked{"d\\", Presence::present, true}));
#endif

} // namespace
