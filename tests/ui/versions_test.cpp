// SPDX-License-Identifier: Apache-2.0
// The "Garder les versions (30 jours)" box in the window's logic: what the
// mirror keeps, where, what the window says, and how the box is saved.
#include "window_fixture.hpp"

#include "core/utf8_path.hpp"
#include "settings/config_location.hpp"
#include "settings/saved_pair.hpp"
#include "ui/start_roots.hpp"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace {

using zembrill_test::WindowTest;

class WindowVersionsTest : public WindowTest {
protected:
    // Photos/a.jpg of another size on the right (replaced), old.jpg that
    // the left lacks (deleted): two entries for the versions.
    void SetUp() override
    {
        WindowTest::SetUp();
        make("left/Photos/a.jpg", 4);
        make("right/Photos/a.jpg", 2);
        make("right/Photos/old.jpg", 1);
    }

    // Runs one whole mirror of row 0, which is Photos/. The generation is read before the start,
    // and both the new marking and the end of the mirror are awaited; the last apply_panel then
    // brings the final message to the view. A failed ASSERT leaves this helper only, and the test
    // that called it goes on.
    void mirror_photos(Interface& logic)
    {
        logic.on_select(SideId::left, 0);
        ASSERT_TRUE(wait_until([&] { return view.panel.status == "A l'arrêt"; }));
        const std::uint64_t generation = logic.list_generation();
        logic.sync_directories();
        ASSERT_TRUE(wait_until_marked(generation));
        ASSERT_TRUE(wait_until([&] { return !logic.mirror_running(); }));
        logic.apply_panel();
    }

    std::int64_t entries_below(const std::string& relative) const
    {
        std::int64_t entries = 0;
        for (auto it = std::filesystem::recursive_directory_iterator(path(relative));
             it != std::filesystem::recursive_directory_iterator(); ++it) {
            ++entries;
        }
        return entries;
    }

    // Names the folders under .zembrill-versions, one for each mirror that kept something. The
    // folder may not exist, and that counts as an empty list.
    std::vector<std::string> runs() const
    {
        return std::filesystem::exists(right(".zembrill-versions")) ? names_in("right/.zembrill-versions")
                                                                   : std::vector<std::string>{};
    }
};

TEST_F(WindowVersionsTest, TheBoxKeepsWhatTheMirrorReplacesAndDeletesAndIsSaved)
{
    Interface& logic = open();
    EXPECT_FALSE(logic.keep_versions());
    logic.set_keep_versions(true);
    EXPECT_TRUE(FileUtils::load_directories(settings()).keep_versions);

    mirror_photos(logic);

    ASSERT_EQ(runs().size(), 1U);
    const std::string run = "right/.zembrill-versions/" + runs()[0];
    EXPECT_EQ(read_file(run + "/Photos/a.jpg").size(), 2U);
    EXPECT_EQ(read_file(run + "/Photos/old.jpg").size(), 1U);
    EXPECT_EQ(read_file("right/Photos/a.jpg").size(), 4U);
    EXPECT_FALSE(std::filesystem::exists(right("Photos/old.jpg")));
    // The count is the run folder's, as `zembrill-cli versions` tells it:
    // the folder made to hold the two files counts too.
    EXPECT_EQ(entries_below(run), 3);
    EXPECT_EQ(view.panel.action, "1 copied, 0 deleted, 0 skipped\n3 entries kept in versions in " + path(run));
    // The versions folder is ours: never a row of the right list.
    for (const std::string& row : view.list(SideId::right)) {
        EXPECT_EQ(row.find(".zembrill-versions"), std::string::npos) << row;
    }
}

TEST_F(WindowVersionsTest, WithTheBoxOffNothingIsKept)
{
    Interface& logic = open();
    mirror_photos(logic);

    EXPECT_TRUE(runs().empty());
    EXPECT_FALSE(std::filesystem::exists(right("Photos/old.jpg")));
    EXPECT_EQ(view.panel.action, "1 copied, 1 deleted, 0 skipped");
}

// A file item replaced: its old copy is the run folder's one entry.
TEST_F(WindowVersionsTest, OneEntryKeptIsSaidInTheSingular)
{
    make("left/notes.txt", 3);
    make("right/notes.txt", 1);
    Interface& logic = open();
    logic.set_keep_versions(true);
    logic.on_select(SideId::left, 1); // Photos/, then notes.txt
    ASSERT_TRUE(wait_until([&] { return view.panel.status == "A l'arrêt"; }));
    const std::uint64_t generation = logic.list_generation();
    logic.sync_directories();
    ASSERT_TRUE(wait_until_marked(generation));
    ASSERT_TRUE(wait_until([&] { return !logic.mirror_running(); }));
    ASSERT_EQ(runs().size(), 1U);
    const std::string run = "right/.zembrill-versions/" + runs()[0];
    EXPECT_EQ(entries_below(run), 1);
    EXPECT_EQ(view.panel.action, "1 copied, 0 deleted, 0 skipped\n1 entry kept in versions in " + path(run));
}

TEST_F(WindowVersionsTest, TheSavedBoxIsTheBoxAtStartAndABrokenOneIsSaidAndOff)
{
    FileUtils::save_directories(settings(), left(), right(), {.keep_versions = true});
    roots = start_roots(FileUtils::load_directories(settings()));
    EXPECT_TRUE(open().keep_versions());
    close();

    std::string broken = FileUtils::settings_text(left(), right());
    broken.insert(broken.size() - 1, R"(, "keep_versions": "oui")");
    std::ofstream(FileUtils::to_path(settings().file), std::ios::trunc) << broken;
    roots = start_roots(FileUtils::load_directories(settings()));
    Interface& logic = open();
    EXPECT_FALSE(logic.keep_versions());
    EXPECT_EQ(logic.side(SideId::left).path(), left());
    EXPECT_NE(view.panel.action.find("keep_versions"), std::string::npos) << view.panel.action;
}

// The comparison rule has no box in the window yet: a rule the settings
// file holds is saved again as it was when the window saves its choices.
TEST_F(WindowVersionsTest, SavingTheBoxKeepsTheSavedComparisonRule)
{
    FileUtils::save_directories(settings(), left(), right(), {.compare = FileUtils::Compare::time});
    roots = start_roots(FileUtils::load_directories(settings()));
    Interface& logic = open();
    logic.set_keep_versions(true);
    const FileUtils::SavedPair saved = FileUtils::load_directories(settings());
    EXPECT_TRUE(saved.keep_versions);
    EXPECT_EQ(saved.compare, FileUtils::Compare::time);
}

// Moves have no box either: the saved choice is the mirror's, and saving
// the window's choices keeps it.
TEST_F(WindowVersionsTest, TheSavedMovesChoiceIsTheMirrorsAndIsKept)
{
    for (const bool moves : {true, false}) {
        std::filesystem::remove_all(path("right/Photos"));
        std::filesystem::remove_all(path("left/Photos/New"));
        make("right/Photos/a.jpg", 2);
        make("right/Photos/old.jpg", 1);
        make("right/Photos/Old/big.bin", 3000);
        make("left/Photos/New/big.bin", 3000);
        FileUtils::save_directories(settings(), left(), right(), {.moves = moves});
        roots = start_roots(FileUtils::load_directories(settings()));
        Interface& logic = open();
        mirror_photos(logic);

        EXPECT_EQ(read_file("right/Photos/New/big.bin").size(), 3000U);
        EXPECT_FALSE(std::filesystem::exists(right("Photos/Old")));
        EXPECT_EQ(view.panel.action, moves ? "1 copied, 1 deleted, 0 skipped" : "2 copied, 2 deleted, 0 skipped");
        logic.set_keep_versions(false);
        EXPECT_EQ(FileUtils::load_directories(settings()).moves, moves);
        close();
    }
}

} // namespace
