// SPDX-License-Identifier: Apache-2.0
// An extra is deleted only when the left, asked for its name just before,
// has none: a name the listing did not give (made since, or left out by a
// listing that failed without saying so) keeps its copy.
#include "core/fs_error.hpp"
#include "engine/mirror_fixture.hpp"

#include <algorithm>

#include <gtest/gtest.h>

namespace zembrill_test {
namespace {

class DeletionRecheck : public MirrorTest {};

TEST_F(DeletionRecheck, KeepsTheCopyOfANameTheLeftHasSinceItsListing)
{
    build("left", {{"Item/a.txt", 5}});
    build("right", {{"Item/a.txt", 3}, {"Item/late.txt", 4}, {"Item/later/inner.txt", 2}, {"Item/gone.txt", 1}});
    // Once the copy pass is at work, the listing is over.
    progress_.hook = [this](const RecordedProgress::Fact& fact) {
        if (fact.kind == RecordedProgress::Kind::entry && fact.entry.verb == FileSync::EntryVerb::copying &&
            !exists("left/Item/late.txt")) {
            build("left", {{"Item/late.txt", 4}, {"Item/later/inner.txt", 2}});
        }
    };

    const FileSync::MirrorResult result = mirror("Item/");

    EXPECT_EQ(result.files_copied, 1);
    EXPECT_EQ(result.entries_deleted, 1); // gone.txt, which the left has not
    EXPECT_FALSE(exists("right/Item/gone.txt"));
    EXPECT_TRUE(exists("right/Item/late.txt"));
    EXPECT_TRUE(exists("right/Item/later/inner.txt"));
    EXPECT_EQ(result.files_skipped, 1);
    EXPECT_EQ(result.folders_skipped, 1);
    const std::vector<std::string> paths = progress_.left_out_paths();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), left("Item/late.txt")), 1) << fact_text(progress_);
    bool told = false;
    for (const FileUtils::Failure& failure : progress_.left_out()) {
        told = told || failure.error == FileUtils::RunErrc::not_in_listing;
    }
    EXPECT_TRUE(told) << fact_text(progress_);
}

} // namespace
} // namespace zembrill_test
