// SPDX-License-Identifier: Apache-2.0
// The window's words for a count's end, written from the count's facts.
#include "ui/panel_writer.hpp"

#include "core/fs_error.hpp"
#include "support/recording_panel.hpp"

#include <string>
#include <system_error>

#include <gtest/gtest.h>

namespace {

// A folder the count could not list is named in the action line: the
// figures above it leave out whatever it holds.
TEST(CountText, AFolderNotSeenIsNamedInTheActionLine)
{
    zembrill_test::RecordingPanel panel;
    FileSync::CountResult result;
    result.match_correct = 2;
    result.unseen.push_back(
        FileUtils::failure_at("/data/left/sub", std::make_error_code(std::errc::permission_denied)));
    result.unseen_total = 1;

    PanelWriter(panel).count_ended(result);

    EXPECT_EQ(panel.last("action").rfind("Error with /data/left/sub\n[Errno 13] ", 0), 0U) << panel.last("action");
    EXPECT_EQ(panel.last("status"), FileSync::at_rest_status);
}

TEST(CountText, ACountThatSawEverythingLeavesTheActionLineAlone)
{
    zembrill_test::RecordingPanel panel;
    FileSync::CountResult result;
    result.match_correct = 2;

    PanelWriter(panel).count_ended(result);

    EXPECT_TRUE(panel.texts("action").empty());
}

} // namespace
