// SPDX-License-Identifier: Apache-2.0
#include "settings/config_location.hpp"
#include "settings/saved_pair.hpp"
#include "support/temp_tree.hpp"
#include "ui/bar_scale.hpp"
#include "ui/merged_listing.hpp"
#include "ui/start_roots.hpp"

#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Checks the logic that feeds the window's two lists, the choice of roots at start and the
// progress bars, without opening a window. The tables write a list as one string with '|' between
// its entries: split makes the vector that the tested function takes, and join turns a result back
// into a string to compare with the expected literal. Drive scans and mount lookups are given
// lambdas in place of the machine's answers. The settings cases write a real file in a temporary
// folder, load it and compare the roots with those found when nothing is saved.
std::vector<std::string> split(const std::string& text)
{
    std::vector<std::string> parts;
    // Empty text means no entries at all. It has to return here, since back() below is undefined
    // on an empty string.
    if (text.empty()) {
        return parts;
    }
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, '|')) {
        parts.push_back(part);
    }
    // getline gives nothing after a last separator, so the empty entry is added by hand: "a|"
    // becomes "a" and "".
    if (text.back() == '|') {
        parts.emplace_back();
    }
    return parts;
}

// The separator goes before every part but the first, so gaps stay countable: four empty rows give
// "|||".
std::string join(const std::vector<std::string>& parts)
{
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        text += (i == 0 ? "" : "|") + parts[i];
    }
    return text;
}

// An empty part in the expected rows is a gap, facing an item that only the other root has.
struct Merge {
    const char* name;
    const char* left;
    const char* right;
    const char* left_rows;
    const char* right_rows;
};

class MergeTest : public ::testing::TestWithParam<Merge> {};

TEST_P(MergeTest, AlignsBothRootsRowByRow)
{
    const Merge& merge = GetParam();
    const MergedListing listing = merge_listing(split(merge.left), split(merge.right));
    EXPECT_EQ(join(listing.left_rows), merge.left_rows);
    EXPECT_EQ(join(listing.right_rows), merge.right_rows);
    ASSERT_EQ(listing.left_rows.size(), listing.right_rows.size());
    // The indices map a bare item name to its row. Each must lead to the row that shows this name
    // behind the "... " of an item not yet marked.
    for (const auto& [item, row] : listing.left_indices) {
        EXPECT_EQ(listing.left_rows[row], "... " + item);
    }
    for (const auto& [item, row] : listing.right_indices) {
        EXPECT_EQ(listing.right_rows[row], "... " + item);
    }
}

// Rows follow code points, whatever the order of the input: "B" comes before "a.b", and "a.b"
// before "a/" because '.' is 0x2E and '/' is 0x2F. Only equal names share a row, so "Data" and
// "Data/", or "Photos/" and "photos/", take two rows with a gap each.
INSTANTIATE_TEST_SUITE_P(
    Listings, MergeTest,
    ::testing::Values(Merge{"aligned", "Photos/|notes.txt", "plan.txt|Photos/", "... Photos/|... notes.txt|",
                            "... Photos/||... plan.txt"},
                      Merge{"file_and_folder_of_one_name", "Data/", "Data", "|... Data/", "... Data|"},
                      Merge{"case_only_pair", "Photos/", "photos/", "... Photos/|", "|... photos/"},
                      Merge{"code_point_order_dot_before_slash", "a.b|a/|B|é", "", "... B|... a.b|... a/|... é",
                            "|||"},
                      Merge{"both_empty", "", "", "", ""}),
    [](const ::testing::TestParamInfo<Merge>& info) { return std::string(info.param.name); });

struct Roots {
    const char* name;
    const char* saved_left;
    const char* saved_right;
    const char* drives;
    const char* expected;
};

class RootsTest : public ::testing::TestWithParam<Roots> {};

TEST_P(RootsTest, SavedPairElseTheFirstTwoDrives)
{
    const Roots& roots = GetParam();
    FileUtils::SavedPair saved;
    // Two empty fields leave the pair as constructed, which stands for nothing saved. If either is
    // given both are assigned, so empty_saved_value passes an empty left beside a real right.
    if (*roots.saved_left != 0 || *roots.saved_right != 0) {
        saved.left = roots.saved_left;
        saved.right = roots.saved_right;
    }
    const RootPair chosen = choose_roots(saved, split(roots.drives));
    EXPECT_EQ(chosen.left + "|" + chosen.right, roots.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, RootsTest,
    ::testing::Values(Roots{"saved_pair_wins", "C:/Users/x", "E:\\", "C:\\|D:\\", "C:/Users/x|E:\\"},
                      Roots{"empty_saved_value", "", "E:\\", "C:\\|E:\\|F:\\", "C:\\|E:\\"},
                      Roots{"one_drive_only", "", "", "C:\\", "C:\\|D:\\"},
                      Roots{"no_drive", "", "", "", "C:\\|D:\\"}),
    [](const ::testing::TestParamInfo<Roots>& info) { return std::string(info.param.name); });

TEST(StartRoots, DriveScanGoesFromAToZ)
{
    const auto roots = existing_drive_roots([](const std::string& root) { return root == "F:\\" || root == "C:\\"; });
    EXPECT_EQ(join(roots), "C:\\|F:\\");
}

TEST(StartRoots, WithoutDriveLettersHomeAndTheFirstMountedDrive)
{
    const auto mounted = [](const std::string& folder) {
        return folder == "/media/ana" ? std::vector<std::string>{"USB"} : std::vector<std::string>{};
    };
    const RootPair roots = roots_without_drives("/home/ana", "ana", mounted);
    EXPECT_EQ(roots.left, "/home/ana");
    EXPECT_EQ(roots.right, "/media/ana/USB");
    // With nothing mounted the right root is still not empty: it becomes /mnt.
    const RootPair nothing =
        roots_without_drives("/home/ana", "ana", [](const std::string&) { return std::vector<std::string>{}; });
    EXPECT_EQ(nothing.right, "/mnt");
}

// A settings file that cannot be used counts as absent, and stays as it was
// until the next save.
class UnusableSettingsTest : public zembrill_test::TempTree, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnusableSettingsTest, FallsBackToTheMachinesRoots)
{
    const FileUtils::ConfigLocation settings{path("config"), path("config") + "/directories.json"};
    build("", {{"config/"}});
    // The unnamed stream is closed at the end of this statement, so the content is on disk before
    // the next line loads it.
    std::ofstream(settings.file, std::ios::binary) << GetParam();
    const RootPair roots = start_roots(FileUtils::load_directories(settings));
    // The expected roots depend on the machine that runs the test, so they are asked for with an
    // empty pair instead of being written out.
    EXPECT_EQ(roots.left, start_roots({}).left);
    EXPECT_EQ(roots.right, start_roots({}).right);
    EXPECT_EQ(read_file("config/directories.json"), GetParam());
}

// One bad value discards the pair: a number, null or empty left_path drops the usable "/b" too.
INSTANTIATE_TEST_SUITE_P(Contents, UnusableSettingsTest,
                         ::testing::Values("{left_path", "[\"/a\", \"/b\"]",
                                           "{\"left_path\": 3, \"right_path\": \"/b\"}", "{\"left_path\": \"/a\"}",
                                           "{\"left_path\": \"\", \"right_path\": \"/b\"}",
                                           "{\"left_path\": null, \"right_path\": \"/b\"}"));

TEST(BarScale, HoldsByteCountsPastInt)
{
    // 3 TiB is 3298534883328, far above the 2147483647 of a 32-bit int, so value and maximum must
    // shrink together and keep their ratio.
    const std::int64_t tebibyte = std::int64_t{1} << 40;
    const ScaledBar half = scale_bar(3 * tebibyte / 2, 3 * tebibyte);
    EXPECT_GT(half.maximum, 0);
    EXPECT_LE(half.maximum, std::numeric_limits<int>::max());
    EXPECT_NEAR(static_cast<double>(half.value) / half.maximum, 0.5, 1e-6);
    const ScaledBar full = scale_bar(3 * tebibyte, 3 * tebibyte);
    EXPECT_EQ(full.value, full.maximum);
    const ScaledBar past = scale_bar(200, 100); // links can pass the measured total
    EXPECT_EQ(past.value, past.maximum);
    // An empty folder's bar: drawn empty, never as a busy animation.
    const ScaledBar empty = scale_bar(0, 0);
    EXPECT_EQ(empty.value, 0);
    EXPECT_EQ(empty.maximum, 1);
}

} // namespace
