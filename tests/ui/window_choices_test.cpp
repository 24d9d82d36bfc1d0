// SPDX-License-Identifier: Apache-2.0
// The "Comparer aussi les dates" box and the "Exclusions…" editor in the
// window's logic: the rule they make is the one the rows, the count and the
// mirror are judged by, it is saved, and older settings files still read.
#include "window_fixture.hpp"

#include "core/utf8_path.hpp"
#include "settings/saved_pair.hpp"
#include "ui/start_roots.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using zembrill_test::WindowTest;
using Rows = std::vector<std::string>;
using FileUtils::Compare;

class WindowChoicesTest : public WindowTest {
protected:
    // Rows: Docs/, then a.bin. a.bin: one size on both sides, the right one ten minutes newer (the
    // same by sizes, not by dates). Docs/: keep.txt the same, cache.tmp of
    // another size (different, unless *.tmp is left out).
    void SetUp() override
    {
        WindowTest::SetUp();
        make("left/a.bin", 100);
        make("right/a.bin", 100);
        make("left/Docs/keep.txt", 5);
        make("right/Docs/keep.txt", 5);
        make("left/Docs/cache.tmp", 3);
        make("right/Docs/cache.tmp", 9);
        const auto base = fs::file_time_type::clock::now() - std::chrono::hours(24);
        for (const char* file : {"left/a.bin", "left/Docs/keep.txt", "right/Docs/keep.txt", "left/Docs/cache.tmp",
                                 "right/Docs/cache.tmp"}) {
            fs::last_write_time(FileUtils::to_path(path(file)), base);
        }
        fs::last_write_time(FileUtils::to_path(path("right/a.bin")), base + std::chrono::minutes(10));
    }

    // The summary once every worker is over: the selection's last count.
    std::string summary_now()
    {
        EXPECT_TRUE(wait_for_workers());
        window->apply_panel();
        return view.panel.summary;
    }

    // Selects `row` of the left list and gives its count's summary.
    std::string counted(Interface& logic, std::size_t row)
    {
        logic.on_select(SideId::left, row);
        return summary_now();
    }

    // After a change of the rule: every row drawn pending, then marked by it.
    bool marked_again(std::uint64_t generation)
    {
        view.listed = {};
        return wait_until_marked(generation) && view.listed[0] == Rows{"... Docs/", "... a.bin"} &&
               view.listed[1] == Rows{"... Docs/", "... a.bin"};
    }

    void reopen(const FileUtils::SavedPair& saved)
    {
        close();
        view.closed = false;
        roots = start_roots(saved);
        open();
    }
};

TEST_F(WindowChoicesTest, TheDatesBoxMarksCountsAndMirrorsByTimeAndIsSaved)
{
    Interface& logic = open();
    EXPECT_FALSE(logic.compare_times());
    EXPECT_EQ(view.list(SideId::left), (Rows{"○ Docs/", "■ a.bin"}));
    EXPECT_EQ(counted(logic, 1).rfind("1 fichiers présents et à jour", 0), 0U) << view.panel.summary;

    std::uint64_t generation = logic.list_generation();
    logic.set_compare_times(true);
    EXPECT_TRUE(logic.compare_times());
    EXPECT_EQ(FileUtils::load_directories(settings()).compare, Compare::time);
    ASSERT_TRUE(marked_again(generation));
    EXPECT_EQ(view.list(SideId::left), (Rows{"○ Docs/", "○ a.bin"}));
    EXPECT_EQ(view.list(SideId::right), (Rows{"○ Docs/", "○ a.bin"}));
    // The selection was counted again by the new rule.
    EXPECT_NE(summary_now().find("1 fichiers présents et non à jour"), std::string::npos) << view.panel.summary;

    // The mirror asks the same rule: it copies the file of one size.
    generation = logic.list_generation();
    logic.sync_directories();
    ASSERT_TRUE(wait_until([&] { return !logic.mirror_running() && view.panel.action.find("copied") != std::string::npos; }));
    EXPECT_EQ(view.panel.action, "1 copied, 0 deleted, 0 skipped");
    ASSERT_TRUE(wait_until_marked(generation));
    EXPECT_EQ(view.list(SideId::left)[1], "■ a.bin");

    logic.set_compare_times(false);
    EXPECT_EQ(FileUtils::load_directories(settings()).compare, Compare::size);
}

TEST_F(WindowChoicesTest, PatternsLeaveOutOfTheRowsAndTheCountAndAreSaved)
{
    Interface& logic = open();
    EXPECT_EQ(view.panel.exclusions, "");
    EXPECT_NE(counted(logic, 0).find("1 fichiers présents et non à jour"), std::string::npos) << view.panel.summary;

    const std::uint64_t generation = logic.list_generation();
    logic.set_exclusions({"*.tmp", "# les caches"});
    ASSERT_TRUE(marked_again(generation));
    EXPECT_EQ(view.list(SideId::left), (Rows{"■ Docs/", "■ a.bin"}));
    const std::string summary = summary_now();
    // Docs/ itself and keep.txt; cache.tmp is not counted at all.
    EXPECT_EQ(summary.rfind("2 fichiers présents et à jour (5.0o)", 0), 0U) << summary;
    EXPECT_NE(summary.find("0 fichiers présents et non à jour"), std::string::npos) << summary;
    // A comment is no pattern.
    EXPECT_TRUE(wait_until([&] { return view.panel.exclusions == "Exclusions : 1 motif"; }));
    EXPECT_EQ(FileUtils::load_directories(settings()).exclude, (Rows{"*.tmp", "# les caches"}));

    logic.set_exclusions({});
    EXPECT_TRUE(wait_until([&] { return view.panel.exclusions.empty(); }));
    EXPECT_TRUE(FileUtils::load_directories(settings()).exclude.empty());
    EXPECT_TRUE(wait_until([&] { return view.list(SideId::left) == Rows{"○ Docs/", "■ a.bin"}; }));
}

TEST_F(WindowChoicesTest, TheEditorShowsThePatternsAndOkTakesWhatItGivesBack)
{
    Interface& logic = open();
    logic.set_exclusions({"*.tmp"});
    view.pattern_editor = [](const std::string&) { return std::optional<std::string>("  *.bak \r\n\n**/cache/\n"); };
    logic.edit_exclusions();
    EXPECT_EQ(view.patterns_shown, "*.tmp\n");
    EXPECT_EQ(logic.exclusions(), (Rows{"*.bak", "**/cache/"}));
    EXPECT_EQ(FileUtils::load_directories(settings()).exclude, (Rows{"*.bak", "**/cache/"}));
    EXPECT_TRUE(wait_until([&] { return view.panel.exclusions == "Exclusions : 2 motifs"; }));

    // Annuler: nothing changes, nothing is saved.
    fs::remove(FileUtils::to_path(settings().file));
    view.pattern_editor = nullptr;
    logic.edit_exclusions();
    EXPECT_EQ(view.patterns_shown, "*.bak\n**/cache/\n");
    EXPECT_EQ(logic.exclusions(), (Rows{"*.bak", "**/cache/"}));
    EXPECT_FALSE(fs::exists(FileUtils::to_path(settings().file)));
}

// The mirror leaves out what the patterns name, on both sides: cache.tmp
// is not replaced, old.tmp and gone/x.tmp, which the left lacks, are not
// deleted (gone/ stays for x.tmp, the rest of it goes). The patterns
// changed while the run waits at its first write are the next run's: the
// running one keeps those it started with to its end (its delete pass asks
// them again as it enters gone/).
TEST_F(WindowChoicesTest, TheMirrorLeavesOutThePatternsItStartedWith)
{
    make("left/Docs/new.txt", 2);
    make("right/Docs/old.tmp", 1);
    make("right/Docs/gone/x.tmp", 1);
    make("right/Docs/gone/y.txt", 1);
    Interface& logic = open();
    std::uint64_t generation = logic.list_generation();
    logic.set_exclusions({"*.tmp"});
    ASSERT_TRUE(wait_until_marked(generation));
    ASSERT_TRUE(start_held_mirror(logic, 0)); // Docs/: new.txt is copied first
    logic.set_exclusions({});
    generation = logic.list_generation();
    release_mirror();
    ASSERT_TRUE(wait_until([&] { return !logic.mirror_running() && view.panel.action.find("copied") != std::string::npos; }));
    EXPECT_EQ(view.panel.action, "1 copied, 1 deleted, 0 skipped");
    EXPECT_EQ(read_file("right/Docs/new.txt").size(), 2U);
    EXPECT_EQ(read_file("right/Docs/cache.tmp").size(), 9U);
    EXPECT_TRUE(fs::exists(FileUtils::to_path(right("Docs/old.tmp"))));
    EXPECT_TRUE(fs::exists(FileUtils::to_path(right("Docs/gone/x.tmp"))));
    EXPECT_FALSE(fs::exists(FileUtils::to_path(right("Docs/gone/y.txt"))));
    // Without patterns now, the rows say that what the run left out differs.
    ASSERT_TRUE(wait_until_marked(generation));
    EXPECT_EQ(view.list(SideId::left), (Rows{"○ Docs/", "■ a.bin"}));
}

// What the file holds is the window at start: the box, the patterns and
// the rows marked by them; a file of an older version is sizes alone and no
// pattern; a rule the window has no box for is said and taken as sizes.
TEST_F(WindowChoicesTest, TheSavedChoicesAreTheWindowsAtStart)
{
    FileUtils::save_directories(settings(), left(), right(), {.compare = Compare::time, .exclude = {"*.tmp"}});
    reopen(FileUtils::load_directories(settings()));
    EXPECT_TRUE(window->compare_times());
    EXPECT_EQ(window->exclusions(), Rows{"*.tmp"});
    EXPECT_EQ(view.panel.exclusions, "Exclusions : 1 motif");
    EXPECT_EQ(view.list(SideId::left), (Rows{"■ Docs/", "○ a.bin"}));

    // The line an older version wrote: the pair alone.
    FileUtils::save_directories(settings(), left(), right());
    reopen(FileUtils::load_directories(settings()));
    EXPECT_FALSE(window->compare_times());
    EXPECT_TRUE(window->exclusions().empty());
    EXPECT_EQ(view.list(SideId::left), (Rows{"○ Docs/", "■ a.bin"}));

    std::string text = FileUtils::settings_text(left(), right());
    text.insert(text.size() - 1, R"(, "compare": "contents", "exclude": "*.tmp")");
    std::ofstream(FileUtils::to_path(settings().file), std::ios::trunc) << text;
    reopen(FileUtils::load_directories(settings()));
    EXPECT_FALSE(window->compare_times());
    EXPECT_TRUE(window->exclusions().empty());
    EXPECT_EQ(window->side(SideId::left).path(), left());
    EXPECT_NE(view.panel.action.find("compare"), std::string::npos) << view.panel.action;
    EXPECT_NE(view.panel.action.find("exclude"), std::string::npos) << view.panel.action;
}

// Saved patterns that cannot be read protect nothing: no mirror runs (it
// would delete on the copy what they kept there) until the editor sets
// patterns again, and other choices saved meanwhile keep them as they stood.
TEST_F(WindowChoicesTest, UnreadablePatternsHoldTheMirrorUntilTheEditorSetsThem)
{
    make("right/Docs/kept.tmp", 4);
    make("left/Docs/new.txt", 2);
    std::string text = FileUtils::settings_text(left(), right());
    text.insert(text.size() - 1, R"(, "exclude": {"*.tmp": true})");
    std::ofstream(FileUtils::to_path(settings().file), std::ios::trunc) << text;
    reopen(FileUtils::load_directories(settings()));
    ASSERT_TRUE(wait_for_workers());

    Interface& logic = *window;
    logic.on_select(SideId::left, 0); // Docs/
    logic.sync_directories();
    EXPECT_FALSE(logic.mirror_running());
    window->apply_panel();
    EXPECT_EQ(view.panel.action, unread_patterns_text);
    EXPECT_TRUE(fs::exists(FileUtils::to_path(path("right/Docs/kept.tmp"))));
    EXPECT_FALSE(fs::exists(FileUtils::to_path(path("right/Docs/new.txt"))));

    logic.set_keep_versions(true); // saved with the patterns as they stood
    EXPECT_NE(FileUtils::load_directories(settings()).exclude_unread.find("*.tmp"), std::string::npos);

    logic.set_exclusions({"*.tmp"});
    ASSERT_TRUE(wait_for_workers());
    logic.on_select(SideId::left, 0);
    logic.sync_directories();
    ASSERT_TRUE(wait_until([&] { return !logic.mirror_running(); }));
    EXPECT_TRUE(fs::exists(FileUtils::to_path(path("right/Docs/new.txt"))));
    EXPECT_TRUE(fs::exists(FileUtils::to_path(path("right/Docs/kept.tmp"))));
    const FileUtils::SavedPair saved = FileUtils::load_directories(settings());
    EXPECT_TRUE(saved.exclude_unread.empty());
    EXPECT_EQ(saved.exclude, Rows{"*.tmp"});
}

} // namespace
