// SPDX-License-Identifier: Apache-2.0
#include "window_fixture.hpp"

#include <filesystem>

#include <gtest/gtest.h>

namespace {

using zembrill_test::WindowTest;
using Rows = std::vector<std::string>;

class WindowMirrorTest : public WindowTest {};

TEST_F(WindowMirrorTest, TheRightListSelectionMirrorsNothing)
{
    make("left/Photos/a.jpg", 4);
    make("right/Photos/");
    Interface& logic = open();
    logic.on_select(SideId::left, 0);
    logic.on_select(SideId::right, 0);
    EXPECT_FALSE(view.selected(SideId::left));
    logic.sync_directories();
    EXPECT_EQ(logic.mirrors_started(), 0);
    EXPECT_FALSE(std::filesystem::exists(right("Photos/a.jpg")));
}

TEST_F(WindowMirrorTest, AMirrorThroughTheWindow)
{
    make("left/Photos/a.jpg", 4);
    make("left/Photos/sub/b.jpg", 6);
    make("right/Photos/old.jpg", 1);
    Interface& logic = open();
    EXPECT_EQ(view.list(SideId::left), Rows({"○ Photos/"}));
    logic.on_select(SideId::left, 0);
    ASSERT_TRUE(wait_until([&] { return view.panel.status == "A l'arrêt"; }));
    const std::uint64_t generation = logic.list_generation();
    logic.sync_directories();
    logic.sync_directories(); // a second press while the mirror runs starts nothing
    ASSERT_TRUE(wait_until_marked(generation));
    EXPECT_EQ(logic.mirrors_started(), 1);
    EXPECT_EQ(read_file("right/Photos/sub/b.jpg").size(), 6U);
    EXPECT_FALSE(std::filesystem::exists(right("Photos/old.jpg")));
    EXPECT_EQ(view.list(SideId::left), Rows({"■ Photos/"}));
    EXPECT_EQ(view.panel.statistics, "\n\n\n\n");
    EXPECT_EQ(view.panel.files_value, 0);
    // The item stays selected and is counted again: the summary shows the
    // copy as it now is.
    EXPECT_EQ(view.selected(SideId::left), 0U);
    EXPECT_TRUE(wait_until([&] {
        return view.panel.summary == "4 fichiers présents et à jour (10.0o)\n0 fichiers présents et non à jour "
                                     "(--.-)\n0 fichiers non présents (--.-)";
    }));
}

// The copy's drive is not plugged in: the window says so from the start, and
// "Synchroniser" makes nothing in its place on another disk.
TEST_F(WindowMirrorTest, AMissingCopyRootIsExplainedAndNeverCreated)
{
    make("left/Photos/a.jpg", 4);
    std::filesystem::remove(right());
    const std::string said = "The copy folder " + right() + " is not there: is its drive plugged in?";
    Interface& logic = open();
    EXPECT_EQ(view.panel.action, said);
    EXPECT_EQ(view.list(SideId::right), Rows({""}));

    logic.on_select(SideId::left, 0);
    ASSERT_TRUE(wait_until([&] { return view.panel.status == "A l'arrêt"; }));
    logic.sync_directories();
    ASSERT_EQ(logic.mirrors_started(), 1);
    ASSERT_TRUE(wait_until([&] { return !logic.mirror_running(); }));
    logic.apply_panel(); // the mirror's end: the selection is counted again
    ASSERT_TRUE(wait_for_workers());
    logic.apply_panel();

    EXPECT_EQ(view.panel.action, said);
    EXPECT_EQ(view.panel.status, "A l'arrêt");
    EXPECT_FALSE(std::filesystem::exists(right()));

    // Another copy root that is there takes the words away.
    make("usb/Photos/");
    view.folder_dialog = [&](const std::string&) { return std::optional<std::string>(path("usb")); };
    const std::uint64_t before = logic.list_generation();
    logic.ask_directory(SideId::right);
    ASSERT_TRUE(wait_until_marked(before));
    EXPECT_EQ(view.panel.action, "");
}

// A thread the system refuses to start: the person hears why, and once
// threads can be had again "Synchroniser" works (it is not stuck at "one
// mirror is running").
TEST_F(WindowMirrorTest, AThreadThatCannotStartLeavesTheWindowWorking)
{
    make("left/Photos/a.jpg", 4);
    Interface& logic = open();
    logic.on_select(SideId::left, 0);
    ASSERT_TRUE(wait_until([&] { return view.panel.status == "A l'arrêt" && !view.panel.summary.empty(); }));

    refuse_threads = true;
    logic.sync_directories();
    logic.apply_panel();
    EXPECT_EQ(view.panel.action.rfind("Impossible de lancer le travail: ", 0), 0u) << view.panel.action;
    EXPECT_EQ(view.panel.status, "A l'arrêt");
    EXPECT_FALSE(logic.mirror_running());
    EXPECT_FALSE(std::filesystem::exists(right("Photos/a.jpg")));
    logic.on_select(SideId::left, 0); // a count that cannot start either
    logic.apply_panel();
    EXPECT_EQ(view.panel.action.rfind("Impossible de lancer le travail: ", 0), 0u);

    refuse_threads = false;
    const std::uint64_t generation = logic.list_generation();
    logic.sync_directories();
    ASSERT_TRUE(wait_until_marked(generation));
    EXPECT_EQ(read_file("right/Photos/a.jpg").size(), 4U);
}

TEST_F(WindowMirrorTest, ClosingDuringAMirrorLeavesNothingHalfWritten)
{
    for (int i = 0; i < 200; ++i) {
        make("left/Big/f" + std::to_string(i), 256 * 1024);
    }
    Interface& logic = open();
    logic.on_select(SideId::left, 0);
    logic.sync_directories();
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(right("Big")); }));
    close(); // returns only once every worker has stopped
    EXPECT_EQ(view.calls_after_close, 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(right())) {
        EXPECT_NE(entry.path().filename().string().rfind(".zembrill-", 0), 0U) << entry.path();
        if (entry.is_regular_file()) {
            EXPECT_EQ(entry.file_size(), std::uintmax_t{256 * 1024});
        }
    }
}

// While a mirror runs, the status line and the bars are its own: a count
// started meanwhile shows its summary only, and a marking pass ending
// meanwhile leaves the status alone.
TEST_F(WindowMirrorTest, ACountAndAPassBesideAMirrorLeaveTheMirrorItsPanel)
{
    for (int i = 0; i < 300; ++i) {
        make("left/Big/f" + std::to_string(i), 1);
    }
    make("left/Other/a.txt", 4);
    Interface& logic = open();
    ASSERT_TRUE(start_held_mirror(logic));
    logic.on_select(SideId::left, 1);
    ASSERT_TRUE(wait_until([&] { return view.panel.summary.ends_with("\n2 fichiers non présents (4.0o)"); }));
    ASSERT_TRUE(wait_for_workers(1)); // the count has ended; the held mirror has not
    logic.update_queue().push({logic.list_generation(), UpdateMessage::Kind::done, {}, false});
    logic.process_queue();
    logic.apply_panel();
    ASSERT_TRUE(logic.mirror_running());
    EXPECT_EQ(view.panel.status, "Transferring files...");
    EXPECT_EQ(view.panel.files_maximum, 300);
    release_mirror();
    EXPECT_TRUE(wait_until([&] { return !logic.mirror_running(); }));
}

} // namespace
