// SPDX-License-Identifier: Apache-2.0
#include "window_fixture.hpp"

#include "core/path_text.hpp"
#include "core/size_format.hpp"
#include "core/utf8_path.hpp"
#include "settings/config_location.hpp"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

namespace {

using zembrill_test::WindowTest;

// "Factures" selected in the left list, then one root or both changed
// through the folder dialog.
class RootChangeTest : public WindowTest {
protected:
    // The window on left/ and right/, both holding Factures with three files,
    // Factures selected and counted.
    Interface& open_with_factures()
    {
        for (const char* file : {"a.pdf", "b.pdf", "c.pdf"}) {
            make(std::string("left/Factures/") + file, 5);
            make(std::string("right/Factures/") + file, 5);
        }
        Interface& logic = open();
        logic.on_select(SideId::left, 0);
        EXPECT_TRUE(wait_until([&] { return view.panel.summary == summary(4, 15, 0, 0, 0, 0) && view.second_exists == true; }));
        return logic;
    }

    // Chooses `folder` (below the temporary folder) as the root of `side`.
    void change_root(SideId side, const std::string& folder)
    {
        view.folder_dialog = [this, folder](const std::string&) { return path(folder); };
        window->ask_directory(side);
    }

    // The count's three lines: entries and bytes of each.
    static std::string summary(int same, double same_bytes, int different, double different_bytes, int missing,
                               double missing_bytes)
    {
        return std::to_string(same) + " fichiers présents et à jour (" + FileUtils::size_format(same_bytes) + ")\n" +
               std::to_string(different) + " fichiers présents et non à jour (" +
               FileUtils::size_format(different_bytes) + ")\n" + std::to_string(missing) + " fichiers non présents (" +
               FileUtils::size_format(missing_bytes) + ")";
    }
};

TEST_F(RootChangeTest, ANewRightRootCountsTheSelectionAgain)
{
    Interface& logic = open_with_factures();
    make("usb/");
    const std::uint64_t generation = logic.list_generation();
    change_root(SideId::right, "usb");
    // The paths are the new roots' at once, then their colours and count.
    EXPECT_EQ(view.first_path, FileUtils::display_path(left(), "Factures/"));
    EXPECT_EQ(view.second_path, FileUtils::display_path(path("usb"), "Factures/"));
    ASSERT_TRUE(wait_until_marked(generation));
    EXPECT_TRUE(wait_until([&] { return view.panel.summary == summary(0, 0, 0, 0, 4, 15) && view.second_exists == false; }));
    EXPECT_EQ(view.first_exists, true);
    EXPECT_EQ(view.selected(SideId::left), 0U);
    // "Synchroniser" writes where the panel says.
    const std::uint64_t before_mirror = logic.list_generation();
    logic.sync_directories();
    ASSERT_TRUE(wait_until_marked(before_mirror));
    EXPECT_EQ(names_in("usb/Factures"), (std::vector<std::string>{"a.pdf", "b.pdf", "c.pdf"}));
}

TEST_F(RootChangeTest, TwoNewRootsCountTheSelectionAgain)
{
    open_with_factures();
    make("home/Factures/a.pdf", 5);
    make("usb/Factures/a.pdf", 3);
    change_root(SideId::left, "home");
    change_root(SideId::right, "usb");
    EXPECT_EQ(view.first_path, FileUtils::display_path(path("home"), "Factures/"));
    EXPECT_EQ(view.second_path, FileUtils::display_path(path("usb"), "Factures/"));
    EXPECT_TRUE(wait_until([&] {
        return view.panel.summary == summary(1, 0, 1, 5, 0, 0) && view.panel.status == "A l'arrêt" &&
               view.second_exists == true && view.selected(SideId::left) == 0U;
    }));
}

// A root without the selected item: nothing is selected, the panel no
// longer speaks of it, and "Synchroniser" does nothing.
TEST_F(RootChangeTest, ANewRootWithoutTheItemClearsTheSelection)
{
    Interface& logic = open_with_factures();
    make("home/Other/x", 1);
    const std::uint64_t generation = logic.list_generation();
    change_root(SideId::left, "home");
    ASSERT_TRUE(wait_until_marked(generation));
    EXPECT_FALSE(logic.selection());
    EXPECT_FALSE(view.selected_side);
    EXPECT_EQ(view.first_path, "");
    EXPECT_EQ(view.second_path, "");
    EXPECT_EQ(view.panel.summary, "\n\n");
    logic.sync_directories();
    EXPECT_EQ(logic.mirrors_started(), 0);
}

// While a mirror runs, the roots it writes between stay the window's: the
// root buttons change nothing (the run's paths and its panel stay in sight)
// until it ends; a root changed meanwhile once switched the path lines to a
// pair the run was not writing into.
TEST_F(RootChangeTest, TheRootsWaitForTheMirrorsEnd)
{
    for (int i = 0; i < 300; ++i) {
        make("left/Big/f" + std::to_string(i), 1);
    }
    make("elsewhere/Other/");
    int asked = 0;
    view.folder_dialog = [&](const std::string&) {
        ++asked;
        return std::optional<std::string>(path("elsewhere"));
    };
    Interface& logic = open();
    ASSERT_TRUE(start_held_mirror(logic));
    logic.apply_panel();
    const std::uint64_t generation = logic.list_generation();
    logic.ask_directory(SideId::right);
    logic.apply_panel();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(logic.side(SideId::right).path(), right());
    EXPECT_EQ(view.second_path, FileUtils::display_path(right(), "Big/"));
    EXPECT_EQ(logic.list_generation(), generation);
    EXPECT_EQ(view.panel.status, "Transferring files...");
    EXPECT_TRUE(view.panel.mirror_running);
    release_mirror();
    // The buttons work again once the panel says the run is over.
    ASSERT_TRUE(wait_until([&] { return !view.panel.mirror_running; }));
    logic.ask_directory(SideId::right);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(logic.side(SideId::right).path(), path("elsewhere"));
    EXPECT_EQ(view.second_path, FileUtils::display_path(path("elsewhere"), "Big/"));
}

// Settings that cannot be saved during a mirror (the versions box pressed
// meanwhile): the failure waits for the mirror to give the action line
// back, then shows.
TEST_F(RootChangeTest, ASaveFailureDuringAMirrorShowsAfterIt)
{
    for (int i = 0; i < 300; ++i) {
        make("left/Big/f" + std::to_string(i), 1);
    }
    Interface& logic = open();
    ASSERT_TRUE(start_held_mirror(logic));
    // The settings folder becomes a file: the roots cannot be saved.
    std::filesystem::remove_all(FileUtils::to_path(settings().dir));
    make("config", 1);
    logic.set_keep_versions(true);
    ASSERT_TRUE(wait_for_workers(1));
    logic.apply_panel();
    ASSERT_TRUE(logic.mirror_running());
    EXPECT_EQ(view.panel.action.find("Impossible d'enregistrer"), std::string::npos) << view.panel.action;
    release_mirror();
    EXPECT_TRUE(wait_until([&] { return view.panel.action.starts_with("Impossible d'enregistrer les dossiers: "); }));
    EXPECT_FALSE(logic.mirror_running());
}

} // namespace
