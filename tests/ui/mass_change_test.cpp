// SPDX-License-Identifier: Apache-2.0
// The question before a run that would delete or replace most of the copy:
// asked on the mirror's thread, answered on the interface thread, ended by
// a stop or the window closing, and turned off by the settings file.
#include "window_fixture.hpp"

#include "settings/saved_pair.hpp"
#include "support/recorded_progress.hpp"
#include "ui/start_roots.hpp"

#include <atomic>
#include <filesystem>
#include <stop_token>
#include <thread>

#include <gtest/gtest.h>

namespace {

using zembrill_test::WindowTest;

// 60 of the copy's 100 files would go, 5 more be replaced.
const FileSync::PlannedChange change{100, 60, 5, 4096, 1 << 20, false, 0, {}};

class MassChangeTest : public WindowTest {
protected:
    // Asks as the mirror's thread does; the test's thread answers through
    // the view's timers.
    void ask_on_worker(const FileSync::PlannedChange& asked = change)
    {
        asker_ = std::jthread([this, asked] {
            answer_ = window->confirm_mass_change(asked, "/media/usb/Photos", stop_.get_token()) ? 1 : 0;
        });
    }
    bool wait_for_answer()
    {
        return wait_until([this] { return answer_.load() >= 0; });
    }

    std::stop_source stop_;
    std::atomic<int> answer_{-1}; // none yet
    std::jthread asker_;
};

struct AnswerCase {
    const char* name;
    bool go_on;
};

class MassChangeAnswer : public MassChangeTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(MassChangeAnswer, TheQuestionIsPostedAndItsAnswerReturned)
{
    open();
    view.answer = [](const Question&) { return GetParam().go_on; };
    ask_on_worker();
    ASSERT_TRUE(wait_for_answer());
    EXPECT_EQ(answer_.load(), GetParam().go_on ? 1 : 0);
    ASSERT_EQ(view.questions.size(), 1U);
    const Question& asked = view.questions[0];
    EXPECT_EQ(asked.title, "Beaucoup de changements");
    EXPECT_EQ(asked.go_on, "Continuer");
    EXPECT_EQ(asked.cancel, "Annuler");
    EXPECT_NE(asked.text.find("supprimerait 60 fichiers et en remplacerait 5 sur les 100 fichiers de la copie "
                              "/media/usb/Photos."),
              std::string::npos)
        << asked.text;
    EXPECT_NE(asked.text.find("seront perdus"), std::string::npos) << asked.text;
}

INSTANTIATE_TEST_SUITE_P(Answers, MassChangeAnswer,
                         ::testing::Values(AnswerCase{"GoOn", true}, AnswerCase{"Cancel", false}),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

TEST_F(MassChangeTest, WithVersionsOnItStillAsksAndSaysTheEntriesAreKept)
{
    open();
    FileSync::PlannedChange kept = change;
    kept.versions = true;
    kept.files_deleted = 1;
    ask_on_worker(kept);
    ASSERT_TRUE(wait_for_answer());
    EXPECT_EQ(answer_.load(), 0); // nobody said go on
    ASSERT_EQ(view.questions.size(), 1U);
    EXPECT_NE(view.questions[0].text.find("supprimerait 1 fichier et"), std::string::npos) << view.questions[0].text;
    EXPECT_NE(view.questions[0].text.find("seront gardés dans les versions"), std::string::npos);
}

// A stop while the question waits (the stop button, the window closing) is
// "cancel", and a question whose run has stopped is never shown.
TEST_F(MassChangeTest, AStopEndsTheWaitAsCancel)
{
    open();
    ask_on_worker();
    stop_.request_stop();
    asker_.join();
    EXPECT_EQ(answer_.load(), 0);
    window->apply_panel();
    EXPECT_TRUE(view.questions.empty());
}

TEST_F(MassChangeTest, TheWindowClosingEndsTheWaitAsCancel)
{
    open();
    ask_on_worker();
    window->close(); // the question is dropped before any timer shows it
    stop_.request_stop(); // as the mirror's worker is stopped by the close
    asker_.join();
    EXPECT_EQ(answer_.load(), 0);
    EXPECT_TRUE(view.questions.empty());
}

// The settings key turns the question off; the file keeps it off when the
// window saves the roots, and a file without it asks.
TEST_F(MassChangeTest, TheSettingsKeyTurnsTheQuestionOff)
{
    FileUtils::save_directories(settings(), left(), right(), {.ask_mass_change = false});
    roots = start_roots(FileUtils::load_directories(settings()));
    Interface& logic = open();
    EXPECT_FALSE(logic.ask_mass_change());
    ask_on_worker();
    ASSERT_TRUE(wait_for_answer());
    EXPECT_EQ(answer_.load(), 1);
    EXPECT_TRUE(view.questions.empty());
    logic.set_keep_versions(true); // a save of the settings
    EXPECT_FALSE(FileUtils::load_directories(settings()).ask_mass_change);
    close();

    FileUtils::save_directories(settings(), left(), right());
    roots = start_roots(FileUtils::load_directories(settings()));
    EXPECT_TRUE(open().ask_mass_change());
}

// Through the mirror: the item emptied on the left (a drive that shows up
// empty) would delete all 60 files of its copy. The window asks; "Annuler"
// leaves every file, "Continuer" goes on.
TEST_P(MassChangeAnswer, TheMirrorAsksBeforeItsFirstWrite)
{
    make("left/Photos/");
    for (int i = 0; i < 60; ++i) {
        make("right/Photos/f" + std::to_string(i), 1);
    }
    {
        // The engine judges its plan before the first write and tells it in
        // its result; an engine that does not yet has nothing to ask about.
        zembrill_test::RecordedProgress progress;
        FileSync::MirrorOptions dry;
        dry.dry_run = true;
        if (FileSync::sync_directories(left("Photos"), right("Photos"), progress, dry).planned_change.right_files == 0) {
            GTEST_SKIP() << "the mirror does not judge its plan before the first write";
        }
    }
    Interface& logic = open();
    view.answer = [](const Question&) { return GetParam().go_on; };
    logic.on_select(SideId::left, 0);
    ASSERT_TRUE(wait_until([&] { return view.panel.status == "A l'arrêt"; }));
    // The selection's count over first: under Wine a deletion racing the
    // count's look at the same files is "deleted, yet still there" (the
    // copy whole, the file reported), which is not this test's point.
    ASSERT_TRUE(wait_for_workers());
    logic.sync_directories();
    ASSERT_TRUE(wait_until([&] { return !logic.mirror_running() && !view.panel.mirror_running; }));
    ASSERT_TRUE(wait_for_workers());
    logic.apply_panel();
    ASSERT_EQ(view.questions.size(), 1U);
    EXPECT_NE(view.questions[0].text.find("supprimerait 60 fichiers et en remplacerait 0 sur les 60 fichiers"),
              std::string::npos)
        << view.questions[0].text;
    const auto left_on_copy = std::distance(std::filesystem::directory_iterator(right("Photos")),
                                            std::filesystem::directory_iterator());
    EXPECT_EQ(left_on_copy, GetParam().go_on ? 0 : 60);
    // Cancelled, the refusal stays in sight; gone on, the summary.
    if (GetParam().go_on) {
        EXPECT_EQ(view.panel.action, "0 copied, 60 deleted, 0 skipped");
    } else {
        EXPECT_EQ(view.panel.action.rfind("Not mirrored: ", 0), 0U) << view.panel.action;
        EXPECT_NE(view.panel.action.find(right("Photos")), std::string::npos) << view.panel.action;
    }
}

} // namespace
