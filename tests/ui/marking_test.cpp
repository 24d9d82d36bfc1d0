// SPDX-License-Identifier: Apache-2.0
#include "window_fixture.hpp"

#include "core/folder.hpp"
#include "core/path_text.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#ifndef _WIN32
#include "support/other_user.hpp"

#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

namespace {

using zembrill_test::WindowTest;
using Kind = UpdateMessage::Kind;
using Rows = std::vector<std::string>;

class MarkingTest : public WindowTest {};

TEST_F(MarkingTest, ListsAreAlignedAndMarked)
{
    make("left/Photos/a.jpg", 10);
    make("right/Photos/a.jpg", 10);
    make("left/notes.txt", 3);
    make("right/plan.txt", 3);
    make("left/Same/deep/x", 4);
    make("right/Same/deep/x", 4);
    make("left/Extra/");
    make("right/Extra/empty/");
    make("left/sized", 1);
    make("right/sized", 2);
    make("left/.lock", 1);
    make("left/.locked/");
    make("right/Only/");
    open();
    EXPECT_EQ(view.list(SideId::left),
              Rows({"■ .lock", "■ .locked/", "○ Extra/", "", "■ Photos/", "■ Same/", "○ notes.txt", "", "○ sized"}));
    EXPECT_EQ(view.list(SideId::right),
              Rows({"", "", "○ Extra/", "○ Only/", "■ Photos/", "■ Same/", "", "○ plan.txt", "○ sized"}));
    EXPECT_EQ(window->side(SideId::left).rows(), view.list(SideId::left));
}

TEST_F(MarkingTest, ADrainStopsAtDone)
{
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        make(std::string("left/") + name, 1);
    }
    Interface& logic = open();
    const std::uint64_t current = logic.list_generation();
    logic.set_status("Mise à jour des listes...");
    for (const char* name : {"a", "b", "c"}) {
        logic.update_queue().push({current, Kind::left, name, true});
    }
    logic.update_queue().push({current, Kind::done, {}, false});
    logic.update_queue().push({current, Kind::left, "d", true});
    logic.update_queue().push({current, Kind::left, "e", true});
    logic.process_queue();
    EXPECT_EQ(view.list(SideId::left), Rows({"■ a", "■ b", "■ c", "○ d", "○ e"}));
    EXPECT_EQ(view.panel.status, "A l'arrêt");
    logic.process_queue();
    EXPECT_EQ(view.list(SideId::left), Rows({"■ a", "■ b", "■ c", "■ d", "■ e"}));
}

// A drain ends once its time is up, so that keys and drawing come between
// drains on wide roots: with no time at all, each drain applies one message
// (never none) and the rest wait in order; "done" still ends the pass.
TEST_F(MarkingTest, ADrainStopsWhenItsTimeIsUp)
{
    for (const char* name : {"a", "b", "c"}) {
        make(std::string("left/") + name, 1);
    }
    Interface& logic = open();
    const std::uint64_t current = logic.list_generation();
    logic.drain_budget = std::chrono::steady_clock::duration::zero();
    logic.set_status("Mise à jour des listes...");
    logic.update_queue().push({current - 1, Kind::left, "a", true}); // stale: costs no turn
    for (const char* name : {"a", "b", "c"}) {
        logic.update_queue().push({current, Kind::left, name, true});
    }
    logic.update_queue().push({current, Kind::done, {}, false});
    logic.process_queue();
    EXPECT_EQ(view.list(SideId::left), Rows({"■ a", "○ b", "○ c"}));
    logic.process_queue();
    EXPECT_EQ(view.list(SideId::left), Rows({"■ a", "■ b", "○ c"}));
    EXPECT_EQ(logic.panel_state().status, "Mise à jour des listes...");
    logic.process_queue();
    logic.process_queue();
    EXPECT_EQ(view.list(SideId::left), Rows({"■ a", "■ b", "■ c"}));
    EXPECT_EQ(view.panel.status, "A l'arrêt");
}

TEST_F(MarkingTest, AnOvertakenPassMarksNothing)
{
    make("left/a", 1);
    Interface& logic = open();
    const std::uint64_t stale = logic.list_generation() - 1;
    logic.set_status("Mise à jour des listes...");
    logic.update_queue().push({stale, Kind::left, "a", true});
    logic.update_queue().push({stale, Kind::done, {}, false});
    logic.process_queue();
    logic.apply_panel();
    EXPECT_EQ(view.list(SideId::left), Rows({"○ a"}));
    EXPECT_EQ(logic.panel_state().status, "Mise à jour des listes...");
}

// A slow listing of the old roots, overtaken by a folder choice, never
// shows its rows.
TEST_F(MarkingTest, AnOvertakenRefreshShowsNothing)
{
    make("left/old.txt", 1);
    make("right/other/new.txt", 1);
    std::mutex mutex;
    std::condition_variable changed;
    bool hold = false;
    bool held = false;
    DiskAccess disk = real_disk();
    const auto list_root = disk.list_root;
    disk.list_root = [&, list_root](const std::string& root) {
        std::unique_lock lock(mutex);
        if (hold && root == right()) {
            held = true;
            changed.notify_all();
            changed.wait(lock, [&] { return !hold; });
        }
        return list_root(root);
    };
    Interface& logic = open(disk);
    {
        const std::lock_guard lock(mutex);
        hold = true;
    }
    logic.start_refresh();
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return held; });
    }
    view.folder_dialog = [&](const std::string&) { return right("other"); };
    const std::uint64_t generation = logic.list_generation();
    logic.ask_directory(SideId::right);
    ASSERT_TRUE(wait_until_marked(generation));
    {
        const std::lock_guard lock(mutex);
        hold = false;
    }
    changed.notify_all();
    const std::uint64_t chosen = logic.list_generation();
    ASSERT_TRUE(wait_for_workers()); // the overtaken refresh has handed back whatever it would
    ASSERT_TRUE(wait_until([&] { return logic.list_generation() == chosen; }));
    EXPECT_EQ(view.list(SideId::right), Rows({"○ new.txt", ""}));
    EXPECT_EQ(view.list(SideId::left), Rows({"", "○ old.txt"}));
}

// The pass lists each root once and marks a file pair from the listings
// where they tell sizes (Windows): no question per item, whatever the
// width of the roots. Where listings tell no sizes (POSIX), one question
// per side. Folders are still checked on the disk.
TEST_F(MarkingTest, APassOverFilesAsksNothingPerFileWhereListingsTellSizes)
{
    MarkingInput input;
    input.generation = 3;
    for (int i = 0; i < 50; ++i) {
        const std::string name = "f" + std::to_string(100 + i);
        make("left/" + name, 4);
        make("right/" + name, i % 10 == 0 ? 5 : 4);
        input.items.push_back(name);
        input.left_names.insert(name);
        input.right_names.insert(name);
    }
    input.left_root = left();
    input.right_root = right();
    UpdateQueue queue;
    const std::uint64_t before = FileUtils::entry_questions_on_this_thread();
    compare_directories(input, queue, {});
    const std::uint64_t asked = FileUtils::entry_questions_on_this_thread() - before;
#ifdef _WIN32
    EXPECT_EQ(asked, 0U);
#else
    EXPECT_EQ(asked, 2U * input.items.size());
#endif
    int same = 0;
    int marked = 0;
    while (const auto message = queue.try_pop()) {
        if (message->kind == Kind::both) {
            ++marked;
            same += message->same ? 1 : 0;
        }
    }
    EXPECT_EQ(marked, 50);
    EXPECT_EQ(same, 45);
}

// A stopped pass posts nothing more, not even "done": the newer pass's
// "done" is the one that sets the status line.
TEST_F(MarkingTest, AStoppedPassPostsNothing)
{
    make("left/A/f", 1);
    make("right/A/f", 1);
    MarkingInput input;
    input.generation = 7;
    input.items = {"A/", "b"};
    input.left_names = {"A/", "b"};
    input.right_names = {"A/"};
    input.left_root = left();
    input.right_root = right();
    UpdateQueue queue;
    std::stop_source stop;
    stop.request_stop();
    compare_directories(input, queue, stop.get_token());
    EXPECT_FALSE(queue.try_pop());
    compare_directories(input, queue, {});
    int messages = 0;
    while (const auto message = queue.try_pop()) {
        ++messages;
        EXPECT_EQ(message->generation, 7U);
    }
    EXPECT_EQ(messages, 3);
}

#ifndef _WIN32
// A folder that lists but whose entries cannot be asked about (mode 0444,
// as a user who is not its owner): its row is marked different and the
// pass goes on to "done". The tree check's failing question ended the
// program here once, at every start with that pair saved.
TEST_F(MarkingTest, AFolderWhoseEntriesCannotBeAskedAboutIsMarkedDifferent)
{
    make("left/A/f", 1);
    make("right/A/f", 1);
    make("left/b", 1);
    make("right/b", 1);
    MarkingInput input;
    input.generation = 3;
    input.items = {"A/", "b"};
    input.left_names = {"A/", "b"};
    input.right_names = {"A/", "b"};
    input.left_root = left();
    input.right_root = right();
    const std::string locked = FileUtils::join_path(left(), "A");
    const std::string said = zembrill_test::as_other_user(root_, [&] {
        ::chmod(locked.c_str(), 0444);
        UpdateQueue queue;
        compare_directories(input, queue, {});
        ::chmod(locked.c_str(), 0755);
        std::string marks;
        while (const auto message = queue.try_pop()) {
            marks += message->kind == Kind::done ? std::string("done")
                                                 : message->item + (message->same ? "=" : "!") + " ";
        }
        return marks;
    });
    EXPECT_EQ(said, "A/! b= done");
}
#endif

// Closing the window while a pass checks a large tree stops the pass and
// joins it: nothing reaches the view afterwards.
TEST_F(MarkingTest, AWindowClosedDuringAPassHearsNothingMore)
{
    for (int i = 0; i < 3000; ++i) {
        make("left/Big/f" + std::to_string(i), 1);
        make("right/Big/f" + std::to_string(i), 1);
    }
    window = std::make_unique<Interface>(view, RootPair{left(), right()}, settings());
    window->start();
    ASSERT_TRUE(wait_until([&] { return !view.list(SideId::left).empty(); }));
    const bool still_pending = view.list(SideId::left).front() == "... Big/";
    close();
    EXPECT_EQ(view.calls_after_close, 0);
    if (!still_pending) {
        GTEST_SKIP() << "the pass ended before the window closed";
    }
}

} // namespace
