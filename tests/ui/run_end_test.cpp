// SPDX-License-Identifier: Apache-2.0
// What the window tells of a mirror: the stop button, the summary at its
// end, the list of what it left out, closing during a run, and F5.
#include "window_fixture.hpp"

#include "core/path_text.hpp"
#include "settings/run_log.hpp"

#include <algorithm>
#include <filesystem>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

namespace {

using zembrill_test::WindowTest;
using Rows = std::vector<std::string>;

class WindowRunTest : public WindowTest {
protected:
    // Mirrors the left row `row` and waits for its end, the lists marked again.
    void mirror(Interface& logic, std::size_t row = 0)
    {
        logic.on_select(SideId::left, row);
        ASSERT_TRUE(wait_until([&] { return view.panel.status == "A l'arrêt"; }));
        const std::uint64_t generation = logic.list_generation();
        logic.sync_directories();
        ASSERT_TRUE(wait_until_marked(generation));
        ASSERT_TRUE(wait_until([&] { return !logic.mirror_running() && !view.panel.mirror_running; }));
    }

#ifndef _WIN32
    // An entry no mirror can copy: it is left out, in the system's words.
    void make_pipe(const std::string& relative) const
    {
        ASSERT_EQ(::mkfifo(path(relative).c_str(), 0644), 0) << relative;
    }
#endif
};

#ifndef _WIN32

// Five entries that cannot be copied: the summary counts them, the action
// line keeps the last, and the list holds every one, path and reason.
TEST_F(WindowRunTest, TheEndOfARunIsSummedUpAndEveryEntryLeftOutIsListed)
{
    make("left/Photos/a.jpg", 4);
    make("left/Photos/b.jpg", 4);
    make("right/Photos/old.jpg", 1);
    for (int i = 1; i <= 5; ++i) {
        make_pipe("left/Photos/pipe" + std::to_string(i));
    }
    Interface& logic = open();
    mirror(logic);

    EXPECT_EQ(view.panel.action.rfind("2 copied, 1 deleted, 5 skipped\n", 0), 0U) << view.panel.action;
    EXPECT_EQ(view.panel.action_colour, FileSync::TextColour::red);
    EXPECT_EQ(view.panel.problems_offer, "Voir les 5 problèmes");
    logic.show_problems();
    EXPECT_EQ(view.problems_title, "Problèmes de la dernière synchronisation");
    ASSERT_EQ(view.problems.size(), 5U);
    // In the order the run met them; the action line keeps the last.
    EXPECT_EQ(view.panel.action, "2 copied, 1 deleted, 5 skipped\n" + view.problems.back());
    for (int i = 1; i <= 5; ++i) {
        const std::string pipe = left("Photos/pipe" + std::to_string(i));
        EXPECT_EQ(std::count_if(view.problems.begin(), view.problems.end(),
                                [&](const std::string& row) { return row.rfind(pipe + ": [Errno ", 0) == 0; }),
                  1)
            << pipe;
    }
    for (const std::string& row : view.problems) {
        EXPECT_EQ(row.find('\n'), std::string::npos) << row;
    }
    // The log of runs keeps the same five, path and reason.
    std::error_code error;
    const std::vector<FileUtils::RunRecord> runs = FileUtils::last_runs(settings(), 1, error);
    ASSERT_EQ(runs.size(), 1U);
    EXPECT_EQ(runs[0].left_out_count, 5);
    ASSERT_EQ(runs[0].left_out.size(), 5U);
    for (const FileUtils::RunRecord::LeftOut& entry : runs[0].left_out) {
        EXPECT_EQ(entry.path.rfind(left("Photos/pipe"), 0), 0U) << entry.path;
        EXPECT_FALSE(entry.why.empty());
    }

    // A run that leaves nothing out offers no list, and says so in green.
    for (int i = 1; i <= 5; ++i) {
        std::filesystem::remove(left("Photos/pipe" + std::to_string(i)));
    }
    view.problems.clear();
    mirror(logic);
    EXPECT_EQ(view.panel.action, "0 copied, 0 deleted, 0 skipped");
    EXPECT_EQ(view.panel.action_colour, FileSync::TextColour::green);
    EXPECT_EQ(view.panel.problems_offer, "");
    logic.show_problems();
    EXPECT_TRUE(view.problems.empty());
}

TEST_F(WindowRunTest, OneProblemIsOfferedInTheSingular)
{
    make("left/Photos/a.jpg", 4);
    make_pipe("left/Photos/pipe");
    Interface& logic = open();
    mirror(logic);
    EXPECT_EQ(view.panel.problems_offer, "Voir le problème");
    EXPECT_EQ(logic.problem_rows().size(), 1U);
}

#endif

// The stop button ends the run after the file in hand: the panel at rest
// with what was done, the copy whole, and "Synchroniser" free again.
TEST_F(WindowRunTest, TheStopButtonEndsTheRunAfterTheFileInHand)
{
    for (int i = 0; i < 300; ++i) {
        make("left/Big/f" + std::to_string(i), 1024);
    }
    Interface& logic = open();
    ASSERT_TRUE(start_held_mirror(logic));
    ASSERT_TRUE(wait_until([&] { return view.panel.mirror_running; }));
    const std::uint64_t generation = logic.list_generation();
    logic.stop_mirror();
    release_mirror();
    ASSERT_TRUE(wait_until([&] { return !logic.mirror_running() && !view.panel.mirror_running; }));
    ASSERT_TRUE(wait_until_marked(generation)); // what it copied shows in the lists

    EXPECT_EQ(view.panel.action.rfind("Stopped: ", 0), 0U) << view.panel.action;
    EXPECT_NE(view.panel.action.find(" deleted, 0 skipped"), std::string::npos) << view.panel.action;
    EXPECT_EQ(view.panel.status, "A l'arrêt");
    EXPECT_EQ(view.panel.statistics, "\n\n\n\n");
    EXPECT_EQ(view.panel.files_value, 0);
    std::size_t copied = 0;
    for (const auto& entry : std::filesystem::directory_iterator(right("Big"))) {
        EXPECT_NE(entry.path().filename().string().rfind(".zembrill-", 0), 0U) << entry.path();
        EXPECT_EQ(entry.file_size(), 1024U);
        ++copied;
    }
    EXPECT_LT(copied, 300U);
    EXPECT_EQ(view.panel.action.rfind("Stopped: " + std::to_string(copied) + " copied", 0), 0U) << view.panel.action;

    // Pressed with no mirror running, the button stops nothing later.
    logic.stop_mirror();
    mirror(logic);
    EXPECT_EQ(view.panel.action, std::to_string(300 - copied) + " copied, 0 deleted, 0 skipped");
}

// Closing during a mirror asks first; "Continuer" keeps the window and the run.
TEST_F(WindowRunTest, ClosingDuringAMirrorAsksWhetherToStopIt)
{
    make("left/Big/f", 1);
    Interface& logic = open();
    EXPECT_TRUE(logic.may_close()); // nothing runs: nothing is asked
    EXPECT_TRUE(view.questions.empty());

    ASSERT_TRUE(start_held_mirror(logic));
    view.answer = [](const Question&) { return false; };
    EXPECT_FALSE(logic.may_close());
    ASSERT_EQ(view.questions.size(), 1U);
    EXPECT_EQ(view.questions[0].title, "Synchronisation en cours");
    EXPECT_EQ(view.questions[0].go_on, "Arrêter et fermer");
    EXPECT_EQ(view.questions[0].cancel, "Continuer");
    EXPECT_TRUE(logic.mirror_running());

    view.answer = [](const Question&) { return true; };
    EXPECT_TRUE(logic.may_close());
    close(); // as the view then does: the run stops, nothing reaches the view
    EXPECT_EQ(view.calls_after_close, 0);
}

// Every mirror of the window is one line of the log of runs: a completed
// run, one stopped by the button, one refused; each with its paths, its
// ending and its figures.
TEST_F(WindowRunTest, EveryRunIsOneLineOfTheLogOfRuns)
{
    using Ending = FileUtils::RunRecord::Ending;
    make("left/Photos/a.jpg", 4);
    for (int i = 0; i < 300; ++i) {
        make("left/Big/f" + std::to_string(i), 1024);
    }
    Interface& logic = open();
    mirror(logic, 1); // Big/, Photos/
    ASSERT_TRUE(start_held_mirror(logic, 0));
    logic.stop_mirror();
    release_mirror();
    ASSERT_TRUE(wait_until([&] { return !logic.mirror_running() && !view.panel.mirror_running; }));
    // The copy's drive unplugged: the run is refused, and logged too. (The
    // refresh and the count after the run are over first: under Wine a
    // folder they hold open cannot be removed.)
    ASSERT_TRUE(wait_for_workers());
    std::filesystem::remove_all(right());
    logic.on_select(SideId::left, 1);
    logic.sync_directories();
    ASSERT_TRUE(wait_until([&] { return !logic.mirror_running() && !view.panel.mirror_running; }));

    std::error_code error;
    const std::vector<FileUtils::RunRecord> runs = FileUtils::last_runs(settings(), 10, error);
    ASSERT_FALSE(error) << error.message();
    struct Expected {
        std::string item;
        Ending ending;
    };
    const std::vector<Expected> expected{
        {"Photos/", Ending::completed}, {"Big/", Ending::stopped}, {"Photos/", Ending::refused}};
    ASSERT_EQ(runs.size(), expected.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs[i].face, "window");
        EXPECT_EQ(runs[i].left, FileUtils::join_path(left(), expected[i].item));
        EXPECT_EQ(runs[i].right, FileUtils::join_path(right(), expected[i].item));
        EXPECT_EQ(runs[i].ending, expected[i].ending);
        EXPECT_LE(runs[i].started, runs[i].ended);
    }
    EXPECT_EQ(runs[0].files_copied, 1);
    EXPECT_LT(runs[1].files_copied, 300);
    EXPECT_EQ(runs[2].files_copied, 0);
    EXPECT_NE(runs[2].failure.find(right()), std::string::npos) << runs[2].failure;
}

// A log that cannot be written is said below the summary; the run stands.
TEST_F(WindowRunTest, ALogThatCannotBeWrittenIsSaid)
{
    make("left/Photos/a.jpg", 4);
    std::filesystem::create_directories(FileUtils::run_log_path(settings()) + "/in-the-way");
    Interface& logic = open();
    mirror(logic);
    EXPECT_EQ(view.panel.action.rfind("1 copied, 0 deleted, 0 skipped\nThe log of runs could not be written: ", 0), 0U)
        << view.panel.action;
    EXPECT_EQ(read_file("right/Photos/a.jpg").size(), 4U);
}

// F5 lists both roots again and marks them anew: a change made outside the
// program shows without changing a root.
TEST_F(WindowRunTest, RefreshListsBothRootsAgainAndMarksThemAnew)
{
    make("left/a.txt", 1);
    Interface& logic = open();
    EXPECT_EQ(view.list(SideId::left), Rows({"○ a.txt"}));
    make("left/b.txt", 2);
    make("right/a.txt", 1);
    const std::uint64_t generation = logic.list_generation();
    logic.refresh();
    ASSERT_TRUE(wait_until_marked(generation));
    EXPECT_EQ(view.list(SideId::left), Rows({"■ a.txt", "○ b.txt"}));
    EXPECT_EQ(view.list(SideId::right), Rows({"■ a.txt", ""}));
}

} // namespace
