// SPDX-License-Identifier: Apache-2.0
#include "window_fixture.hpp"

#include "core/path_text.hpp"
#include "core/utf8_path.hpp"
#include "ui/count_panel.hpp"
#include "ui/start_roots.hpp"

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

namespace {

using zembrill_test::WindowTest;
using Rows = std::vector<std::string>;

class SelectionTest : public WindowTest {};

TEST_F(SelectionTest, AnEmptyRowDoesNothing)
{
    make("right/only-right.txt", 3);
    Interface& logic = open();
    const std::uint64_t before = logic.compare_id.load();
    logic.on_select(SideId::left, 0);
    EXPECT_EQ(view.first_path, "");
    EXPECT_EQ(logic.compare_id.load(), before);
    EXPECT_FALSE(logic.selection());
}

// An empty row after an item: the item is no longer selected, and
// "Synchroniser" has nothing to mirror.
TEST_F(SelectionTest, AnEmptyRowAfterAnItemLeavesNothingSelected)
{
    make("left/a.txt", 3);
    make("right/only-right.txt", 3);
    Interface& logic = open();
    ASSERT_EQ(logic.side(SideId::left).item_at(1), std::nullopt);
    logic.on_select(SideId::left, 0);
    ASSERT_TRUE(logic.selection());
    logic.on_select(SideId::left, 1);
    EXPECT_FALSE(logic.selection());
    logic.sync_directories();
    EXPECT_EQ(logic.mirrors_started(), 0);
    EXPECT_FALSE(std::filesystem::exists(right("a.txt")));
}

TEST_F(SelectionTest, ARightOnlyItemShowsWhichSideHasIt)
{
    make("right/Archive/a.txt", 5);
    make("right/Archive/b.txt", 7);
    Interface& logic = open();
    logic.on_select(SideId::right, 0);
    EXPECT_EQ(view.first_path, FileUtils::display_path(left(), "Archive/"));
    EXPECT_EQ(view.second_path, FileUtils::display_path(right(), "Archive/"));
    EXPECT_EQ(view.selected(SideId::right), 0U);
    ASSERT_TRUE(wait_until([&] { return view.first_exists.has_value(); }));
    EXPECT_FALSE(*view.first_exists);
    EXPECT_TRUE(*view.second_exists);
    EXPECT_TRUE(wait_until([&] {
        return view.panel.summary == "0 fichiers présents et à jour (--.-)\n0 fichiers présents et non à jour "
                                     "(--.-)\n3 fichiers non présents (12.0o)" &&
               view.panel.status == "A l'arrêt";
    }));
}

TEST_F(SelectionTest, TheLastOfQuickClicksKeepsThePanel)
{
    for (int i = 0; i < 400; ++i) {
        make("left/A/f" + std::to_string(i), 1);
        make("left/B/f" + std::to_string(i), 2);
    }
    make("left/C/only", 9);
    make("right/C/only", 9);
    Interface& logic = open();
    for (std::size_t row = 0; row < 3; ++row) {
        logic.on_select(SideId::left, row);
    }
    const std::string third = "2 fichiers présents et à jour (9.0o)\n0 fichiers présents et non à jour (--.-)\n0 "
                              "fichiers non présents (--.-)";
    ASSERT_TRUE(wait_until([&] { return view.panel.summary == third && view.panel.status == "A l'arrêt"; }));
    ASSERT_TRUE(wait_for_workers()); // the older counts too have ended
    logic.apply_panel();
    EXPECT_EQ(view.panel.summary, third);
}

// The guard itself: once a count is asked to stop, none of its changes land.
TEST_F(SelectionTest, ASupersededCountChangesNothing)
{
    Interface& logic = open();
    std::stop_source older;
    CountPanel panel(logic, 1, older.get_token());
    panel.set_summary("older");
    EXPECT_EQ(logic.panel_state().summary, "older");
    older.request_stop();
    panel.set_summary("late");
    panel.set_status("Comparaison en cours...");
    panel.set_bar_maximum(FileSync::ProgressBar::files, 5);
    EXPECT_EQ(logic.panel_state().summary, "older");
    EXPECT_EQ(logic.panel_state().status, "A l'arrêt");
    EXPECT_EQ(logic.panel_state().files_maximum, 100);
}

// A newer selection stops the older count: held before it starts until the
// newer one has finished, the older count then changes nothing.
TEST_F(SelectionTest, ANewerSelectionStopsTheOlderCount)
{
    for (int i = 0; i < 50; ++i) {
        make("left/A/f" + std::to_string(i), 1);
    }
    make("left/B/only", 9);
    std::mutex mutex;
    std::condition_variable released_changed;
    bool released = false;
    const DiskAccess real = real_disk();
    Interface& logic = open(DiskAccess{[&, real](const std::string& path) {
                                           if (path.starts_with(left()) &&
                                               (path.ends_with("/A/") || path.ends_with("/A"))) {
                                               std::unique_lock lock(mutex);
                                               released_changed.wait(lock, [&] { return released; });
                                           }
                                           return real.exists(path);
                                       },
                                       real.list_root});
    logic.on_select(SideId::left, 0); // A: its count waits
    logic.on_select(SideId::left, 1); // B
    const std::string newer = "0 fichiers présents et à jour (--.-)\n0 fichiers présents et non à jour (--.-)\n2 "
                              "fichiers non présents (9.0o)";
    ASSERT_TRUE(wait_until([&] { return view.panel.summary == newer && view.panel.status == "A l'arrêt"; }));
    {
        const std::lock_guard lock(mutex);
        released = true;
    }
    released_changed.notify_all();
    ASSERT_TRUE(wait_for_workers());
    logic.apply_panel();
    EXPECT_EQ(view.panel.summary, newer);
    EXPECT_EQ(view.panel.status, "A l'arrêt");
    close(); // before the disk functions' captures go
}

TEST_F(SelectionTest, TheSelectedRowCountsAgainWhenPressed)
{
    make("left/a.txt", 1);
    Interface& logic = open();
    logic.on_select(SideId::left, 0);
    const std::uint64_t first = logic.compare_id.load();
    logic.on_select(SideId::left, 0);
    EXPECT_EQ(logic.compare_id.load(), first + 1);
}

// A marking pass of a large tree takes minutes: a row selected while it
// still reads "... name" stays selected, and mirrors, once marked.
TEST_F(SelectionTest, ARowKeepsItsSelectionWhenItsMarkerArrives)
{
    make("left/a", 2);
    Interface& logic = open();
    logic.on_select(SideId::left, 0);
    logic.update_queue().push({logic.list_generation(), UpdateMessage::Kind::left, "a", true});
    logic.process_queue();
    EXPECT_EQ(view.list(SideId::left), Rows({"■ a"}));
    EXPECT_EQ(view.selected(SideId::left), 0U);
    logic.sync_directories();
    EXPECT_EQ(logic.mirrors_started(), 1);
    EXPECT_TRUE(wait_until([&] { return !logic.mirror_running() && read_file("right/a").size() == 2; }));
}

#ifndef _WIN32
// POSIX names are bytes: a row is drawn with U+FFFD by a view, yet the
// count and the mirror use the name as it is on disk.
TEST_F(SelectionTest, ANameThatIsNotUtf8IsCountedAndMirrored)
{
    const std::string latin1_file = "caf\xe9";
    const std::string latin1_folder = "d\xe9j\xe0/";
    make("left/" + latin1_file, 3);
    make("right/" + latin1_file, 3);
    make("left/" + latin1_folder + "f", 2);
    Interface& logic = open();
    logic.on_select(SideId::left, 0);
    EXPECT_TRUE(wait_until([&] {
        return view.panel.summary == "1 fichiers présents et à jour (3.0o)\n0 fichiers présents et non à jour "
                                     "(--.-)\n0 fichiers non présents (--.-)" &&
               view.second_exists == true;
    }));
    logic.on_select(SideId::left, 1);
    ASSERT_TRUE(wait_until([&] { return view.panel.status == "A l'arrêt"; }));
    const std::uint64_t generation = logic.list_generation();
    logic.sync_directories();
    ASSERT_TRUE(wait_until_marked(generation));
    EXPECT_EQ(read_file("right/" + latin1_folder + "f").size(), 2U);
}
#endif

// Existence tests and listings run beside the interface thread: a sleeping
// drive never freezes the window.
TEST_F(SelectionTest, DiskWorkRunsBesideTheWindow)
{
    make("left/a", 1);
    make("right/other/b", 1);
    std::mutex mutex;
    std::vector<std::thread::id> asked_on;
    const auto note = [&] {
        const std::lock_guard lock(mutex);
        asked_on.push_back(std::this_thread::get_id());
    };
    const DiskAccess real = real_disk();
    Interface& logic = open(DiskAccess{[&, real](const std::string& path) {
                                           note();
                                           return real.exists(path);
                                       },
                                       [&, real](const std::string& root) {
                                           note();
                                           return real.list_root(root);
                                       }});
    logic.on_select(SideId::left, 0);
    ASSERT_TRUE(wait_until([&] { return view.first_exists == true; }));
    const std::uint64_t generation = logic.list_generation();
    std::string dialog_start;
    view.folder_dialog = [&](const std::string& start) {
        dialog_start = start;
        return right("other");
    };
    logic.ask_directory(SideId::right);
    EXPECT_EQ(dialog_start, right()); // the root, as the refresh found it
    ASSERT_TRUE(wait_until_marked(generation));
    ASSERT_TRUE(wait_for_workers()); // the recount's questions too
    {
        const std::lock_guard lock(mutex);
        // Both roots listed and looked at, both paths, the paths again against
        // the new root, both roots again.
        EXPECT_EQ(asked_on.size(), 12U);
        for (const std::thread::id thread : asked_on) {
            EXPECT_NE(thread, std::this_thread::get_id());
        }
    }
    close(); // before the disk functions' captures go
}

// The folder dialog opens in the root when the last refresh found it, and
// in the fallback folder when it did not.
TEST_F(SelectionTest, TheFolderDialogOpensInTheRootItFound)
{
    std::filesystem::remove_all(FileUtils::to_path(right()));
    Interface& logic = open();
    std::vector<std::string> starts;
    view.folder_dialog = [&](const std::string& start) {
        starts.push_back(start);
        return std::nullopt;
    };
    logic.ask_directory(SideId::left);
    logic.ask_directory(SideId::right);
    EXPECT_EQ(starts, (std::vector<std::string>{left(), dialog_fallback_folder()}));
}

} // namespace
