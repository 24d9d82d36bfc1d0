// SPDX-License-Identifier: Apache-2.0
// The window's words for the entry in hand, written from the mirror's facts.
#include "ui/panel_writer.hpp"

#include "support/recording_panel.hpp"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(EntryText, AMoveNamesWhereTheEntryWasAndWhereItGoes)
{
    zembrill_test::RecordingPanel panel;
    PanelWriter(panel).entry(
        FileSync::EntryInHand{FileSync::EntryVerb::moving, "/copy/Photos 2024", "/copy/2024 Photos", 5u << 20});

    EXPECT_EQ(panel.last("action"), "Moving /copy/Photos 2024\n   \u2514> /copy/2024 Photos");
}

} // namespace
