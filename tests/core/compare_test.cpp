// SPDX-License-Identifier: Apache-2.0
#include "core/compare.hpp"

#include "core/fs_error.hpp"
#include "core/utf8_path.hpp"
#include "support/temp_tree.hpp"

#include <chrono>
#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using FileUtils::are_directories_identical;
using FileUtils::compare_files;
using FileUtils::FsError;
using zembrill_test::Entry;
using zembrill_test::TempTree;

class Compare : public TempTree {
protected:
    // Links may need a privilege on Windows; tests that need them skip without.
    bool make_file_link(const std::string& link, const std::string& target)
    {
        std::error_code error;
        fs::create_symlink(FileUtils::to_path(target), FileUtils::to_path(path(link)), error);
        return !error;
    }

    bool make_folder_link(const std::string& link, const std::string& target)
    {
        std::error_code error;
        fs::create_directory_symlink(FileUtils::to_path(target), FileUtils::to_path(path(link)), error);
        return !error;
    }

    void set_time(const std::string& relative, std::chrono::hours age)
    {
        fs::last_write_time(FileUtils::to_path(path(relative)), fs::file_time_type::clock::now() - age);
    }
};

TEST_F(Compare, FilesOfEqualSizeAreTheSameWhateverTheirContentsAndDates)
{
    write_file("a.txt", 100, 'a');
    write_file("b.txt", 100, 'b');
    write_file("c.txt", 101, 'a');
    set_time("a.txt", std::chrono::hours(24 * 365));

    EXPECT_TRUE(compare_files(path("a.txt"), path("b.txt")));
    EXPECT_FALSE(compare_files(path("a.txt"), path("c.txt")));
    EXPECT_FALSE(compare_files(path("c.txt"), path("a.txt")));
}

TEST_F(Compare, FileComparisonFollowsLinks)
{
    write_file("real.txt", 7);
    write_file("other.txt", 7);
    if (!make_file_link("link.txt", path("real.txt"))) {
        GTEST_SKIP() << "symbolic links cannot be made here";
    }
    EXPECT_TRUE(compare_files(path("link.txt"), path("other.txt")));
}

TEST_F(Compare, FileComparisonRaisesForAMissingFile)
{
    write_file("here.txt", 3);
    try {
        compare_files(path("here.txt"), path("gone.txt"));
        FAIL() << "no error for a missing file";
    } catch (const FsError& error) {
        EXPECT_EQ(error.path(), path("gone.txt"));
        EXPECT_TRUE(error.code() == std::errc::no_such_file_or_directory) << error.what();
    }
    EXPECT_THROW(compare_files(path("gone.txt"), path("here.txt")), FsError);
}

struct TreeCase {
    std::string name;
    std::vector<Entry> left;
    std::vector<Entry> right;
    bool identical;
};

void PrintTo(const TreeCase& c, std::ostream* out)
{
    *out << c.name;
}

class TreeCheck : public TempTree, public ::testing::WithParamInterface<TreeCase> {};

TEST_P(TreeCheck, ComparesNamesAtEveryLevelAndSizesOfFiles)
{
    build("left", GetParam().left);
    build("right", GetParam().right);
    EXPECT_EQ(are_directories_identical(path("left"), path("right")), GetParam().identical);
}

const std::vector<Entry> photos = {{"Photos/2020/a.jpg", 10}, {"Photos/2020/b.jpg", 20}, {"Photos/2021/"},
                                   {"notes.txt", 5},          {"music/x.mp3", 30},        {"music/y.mp3", 0}};

std::vector<Entry> with(std::vector<Entry> entries, const std::vector<Entry>& more)
{
    entries.insert(entries.end(), more.begin(), more.end());
    return entries;
}

INSTANTIATE_TEST_SUITE_P(
    Trees, TreeCheck,
    ::testing::Values(
        TreeCase{"TwoEmptyFolders", {}, {}, true}, TreeCase{"SameTree", photos, photos, true},
        TreeCase{"SizeDiffersDeepDown", photos, with(photos, {{"Photos/2020/b.jpg", 21}}), false},
        TreeCase{"EmptyFileFacingNonEmpty", photos, with(photos, {{"music/y.mp3", 1}}), false},
        TreeCase{"LeftFileLargerDeepDown", with(photos, {{"Photos/2020/b.jpg", 21}}), photos, false},
        // ".lock" files are left out on either side, at any depth...
        TreeCase{"LockFileOnLeft", with(photos, {{".lock", 3}}), photos, true},
        TreeCase{"LockfileDeepOnRight", photos, with(photos, {{"Photos/2021/.lockfile", 3}}), true},
        TreeCase{"LockFilesOfOtherSizes", with(photos, {{"music/.lock", 1}}), with(photos, {{"music/.lock", 2}}),
                 true},
        // ...but folders are never left out, nor names that only look alike.
        TreeCase{"LockFolderOnRight", photos, with(photos, {{".lock/"}}), false},
        TreeCase{"LockFolderOnLeft", with(photos, {{"music/.lock/"}}), photos, false},
        TreeCase{"UpperCaseLockFile", photos, with(photos, {{".LOCK", 1}}), false},
        TreeCase{"LockInsideAName", photos, with(photos, {{"db.lock", 1}}), false},
        TreeCase{"FilesInsideALockFolder", {{".lockdir/f", 1}}, {{".lockdir/f", 2}}, false},
        TreeCase{"FileNamesDifferInCase", {{"photo.jpg", 1}}, {{"Photo.jpg", 1}}, false},
        TreeCase{"FolderNamesDifferInCase", {{"Photos/"}}, {{"photos/"}}, false},
        TreeCase{"ExtraEmptyFolderOnRight", photos, with(photos, {{"Photos/2021/empty/"}}), false},
        TreeCase{"ExtraEmptyFolderOnLeft", with(photos, {{"empty/"}}), photos, false},
        TreeCase{"ExtraFileOnRight", photos, with(photos, {{"music/z.mp3", 30}}), false},
        TreeCase{"ExtraFileOnLeft", with(photos, {{"Photos/2021/c.jpg", 0}}), photos, false},
        TreeCase{"FolderFacingFile", {{"x/"}}, {{"x", 0}}, false},
        TreeCase{"FileFacingFolder", {{"x", 0}}, {{"x/"}}, false},
        TreeCase{"FileInAnotherFolder", {{"a/f", 1}, {"b/"}}, {{"a/"}, {"b/f", 1}}, false}),
    [](const ::testing::TestParamInfo<TreeCase>& info) { return info.param.name; });

TEST_F(Compare, TreeCheckIgnoresContentsAndDates)
{
    write_file("left/sub/a.txt", 64, 'a');
    write_file("right/sub/a.txt", 64, 'z');
    set_time("right/sub/a.txt", std::chrono::hours(48));
    EXPECT_TRUE(are_directories_identical(path("left"), path("right")));
}

TEST_F(Compare, TreeCheckOfAMissingSideIsFalse)
{
    build("tree", {{"a.txt", 1}});
    EXPECT_FALSE(are_directories_identical(path("tree"), path("missing")));
    EXPECT_FALSE(are_directories_identical(path("missing"), path("tree")));
}

// A dangling link on the left is listed as a file that nothing can be read
// from: the mirror leaves it out, so it matches nothing. On the right, a link
// is no copy at all. Either way the trees differ.
TEST_F(Compare, ADanglingLinkOnEitherSideMakesTheTreesDiffer)
{
    build("left", {{"ok.txt", 1}, {"sub/x", 4}});
    build("right", {{"ok.txt", 1}, {"sub/"}});
    if (!make_file_link("right/sub/x", path("gone"))) {
        GTEST_SKIP() << "symbolic links cannot be made here";
    }
    EXPECT_FALSE(are_directories_identical(path("right"), path("left")));
    EXPECT_FALSE(are_directories_identical(path("left"), path("right")));
}

// The one rule for "the same", as the marking pass and `check` apply it to
// an item: kinds first, then sizes, then a folder's contents.
TEST_F(Compare, ItemsMatchByKindThenSizeThenContents)
{
    build("right", {{"notes.txt", 0}, {"big.txt/"}, {"Photos/a.jpg", 3}});
    // A file as large as the system says the folder facing it is: sizes
    // alone would call them the same.
    const std::uint64_t folder_size = FileUtils::stat_path(path("right/big.txt"), false).size;
    build("left", {{"notes.txt", 0}, {"big.txt", folder_size}, {"Photos/a.jpg", 3}, {"empty.txt", 0}});
    struct Case {
        const char* left;
        const char* right;
        bool same;
    };
    for (const Case& c : {Case{"notes.txt", "notes.txt", true}, Case{"Photos/", "Photos/", true},
                          Case{"big.txt", "big.txt", false},     // a folder is no copy of a file...
                          Case{"Photos/", "notes.txt", false},   // ...nor a file of a folder,
                          Case{"empty.txt", "empty.txt", false}, // and a missing copy none at all
                          Case{"Photos/a.jpg", "Photos", false}}) {
        EXPECT_EQ(FileUtils::items_match(path("left/") + c.left, path("right/") + c.right), c.same)
            << c.left << " / " << c.right;
    }
    // The same rule for the items of two roots held open (the marking pass).
    std::error_code error;
    const FileUtils::Folder left_root = FileUtils::Folder::open(path("left"), true, error);
    const FileUtils::Folder right_root = FileUtils::Folder::open(path("right"), true, error);
    ASSERT_TRUE(left_root && right_root);
    for (const auto& [item, same] : std::vector<std::pair<std::string, bool>>{
             {"notes.txt", true}, {"Photos/", true}, {"big.txt", false}, {"big.txt/", false}, {"empty.txt", false}}) {
        EXPECT_EQ(FileUtils::items_match(left_root, right_root, item), same) << item;
    }
#ifndef _WIN32
    // A pipe where the left has an empty file: the mirror replaces it.
    ASSERT_EQ(::mkfifo(path("right/empty.txt").c_str(), 0600), 0);
    EXPECT_FALSE(FileUtils::items_match(path("left/empty.txt"), path("right/empty.txt")));
    EXPECT_FALSE(FileUtils::items_match(left_root, right_root, "empty.txt"));
#endif
}

// What the roots' listings told decides a file item when it tells all the
// rule needs (a left file with its size, a right entry with its size or a
// kind that needs none): no question is asked, and the answer is the
// listing's even where the disk has changed since. Anything else is asked.
TEST_F(Compare, ItemsMatchFromTheListingsWhereTheyTellEnough)
{
    using FileUtils::EntryKind;
    using FileUtils::NamedEntry;
    build("left", {{"a.txt", 3}, {"Photos/x", 1}});
    build("right", {{"a.txt", 3}, {"Photos/x", 1}});
    std::error_code error;
    const FileUtils::Folder left_root = FileUtils::Folder::open(path("left"), true, error);
    const FileUtils::Folder right_root = FileUtils::Folder::open(path("right"), true, error);
    ASSERT_TRUE(left_root && right_root);
    const NamedEntry five{"a.txt", EntryKind::file, 5, true};
    const NamedEntry four{"a.txt", EntryKind::file, 4, true};
    const NamedEntry unsized{"a.txt", EntryKind::file, 0, false}; // a POSIX listing
    const NamedEntry folder{"a.txt", EntryKind::folder, 0, false};
    const NamedEntry link{"a.txt", EntryKind::link, 0, false};
    struct Case {
        const char* item;
        const NamedEntry* left;
        const NamedEntry* right;
        bool same;
        bool asked; // the disk was asked (where on disk both sides hold 3 bytes)
    };
    for (const Case& c : {Case{"a.txt", &five, &five, true, false}, Case{"a.txt", &five, &four, false, false},
                          Case{"a.txt", &five, &folder, false, false}, Case{"a.txt", &five, &link, false, false},
                          Case{"a.txt", &unsized, &five, true, true}, Case{"a.txt", &five, &unsized, true, true},
                          Case{"a.txt", &link, &five, true, true}, Case{"a.txt", nullptr, &five, true, true},
                          Case{"a.txt", &five, nullptr, true, true}, Case{"Photos/", &five, &five, true, true}}) {
        SCOPED_TRACE(std::string(c.item) + (c.left ? " left " + std::to_string(static_cast<int>(c.left->kind)) : " left none") +
                     (c.right ? " right " + std::to_string(static_cast<int>(c.right->kind)) : " right none"));
        const std::uint64_t before = FileUtils::entry_questions_on_this_thread();
        EXPECT_EQ(FileUtils::items_match(left_root, right_root, c.item, c.left, c.right), c.same);
        EXPECT_EQ(FileUtils::entry_questions_on_this_thread() != before, c.asked);
    }
}

TEST_F(Compare, TreeCheckLooksNoFurtherThanTheFirstDifference)
{
    // The top folder's sizes are handed out, and taken, before those below.
    build("left", {{"a.txt", 1}, {"sub/"}});
    build("right", {{"a.txt", 2}, {"sub/x", 4}});
    if (!make_file_link("left/sub/x", path("gone"))) {
        GTEST_SKIP() << "symbolic links cannot be made here";
    }
    EXPECT_FALSE(are_directories_identical(path("left"), path("right")));
}

// The copy holds what a left link leads to, so the left's links are followed;
// a link on the right is no copy, and a loop is never the same as anything.
TEST_F(Compare, TreeCheckFollowsLeftLinksOnly)
{
    build("outside", {{"a.jpg", 10}, {"deep/b.jpg", 20}});
    build("left", {{"notes.txt", 5}});
    build("right", {{"notes.txt", 5}, {"Photos/a.jpg", 10}, {"Photos/deep/b.jpg", 20}});
    build("linked", {{"notes.txt", 5}});
    if (!make_folder_link("left/Photos", path("outside")) || !make_folder_link("linked/Photos", path("outside"))) {
        GTEST_SKIP() << "symbolic links cannot be made here";
    }
    EXPECT_TRUE(are_directories_identical(path("left"), path("right")));
    EXPECT_FALSE(are_directories_identical(path("left"), path("linked")));
    // A right-hand link to a file of the very size is no copy either.
    build("file_linked", {{"notes.txt", 5}, {"Photos/a.jpg", 10}, {"Photos/deep/"}});
    ASSERT_TRUE(make_file_link("file_linked/Photos/deep/b.jpg", path("outside/deep/b.jpg")));
    EXPECT_FALSE(are_directories_identical(path("left"), path("file_linked")));
    EXPECT_FALSE(are_directories_identical(path("left/Photos"), path("linked/Photos")));

    ASSERT_TRUE(make_folder_link("outside/deep/again", path("outside")));
    build("right", {{"Photos/deep/again/"}});
    EXPECT_FALSE(are_directories_identical(path("left"), path("right")));
}

TEST_F(Compare, CancelledTreeCheckIsFalse)
{
    build("left", photos);
    build("right", photos);
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_FALSE(are_directories_identical(path("left"), path("right"), stopped.get_token()));
    EXPECT_TRUE(are_directories_identical(path("left"), path("right"), std::stop_source().get_token()));
}

} // namespace
