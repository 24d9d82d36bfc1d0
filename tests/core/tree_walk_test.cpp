// SPDX-License-Identifier: Apache-2.0
#include "core/tree_walk.hpp"

#include "core/utf8_path.hpp"
#include "support/temp_tree.hpp"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using FileUtils::PathStyle;
using zembrill_test::Entry;
using zembrill_test::TempTree;

// What the walk told about one folder, names in the order they came.
struct Visit {
    std::string relative;
    std::string path;
    std::vector<std::string> folders;
    std::vector<std::string> files;
    // Names of links, which also stand in folders or files. The list is in the order they were
    // met, folders before files.
    std::vector<std::string> links;

    // Compares every member, and the lists in order, so a walk that finds the right names in
    // another order is unequal.
    bool operator==(const Visit&) const = default;
};

// Shows the relative path, the folders with an added "/" and then the files. The path and the
// links count in the comparison but are not printed.
void PrintTo(const Visit& v, std::ostream* out)
{
    *out << v.relative << " {";
    for (const auto& name : v.folders) {
        *out << ' ' << name << '/';
    }
    for (const auto& name : v.files) {
        *out << ' ' << name;
    }
    *out << " }";
}

// Copies the names out of the listing, so a Visit can be kept and compared after the walk has
// moved on.
Visit record(const FileUtils::WalkFolder& folder)
{
    Visit visit{folder.relative, folder.path, {}, {}, {}};
    for (const auto& entry : folder.listing.folders) {
        visit.folders.push_back(entry.name);
        if (entry.link) {
            visit.links.push_back(entry.name);
        }
    }
    for (const auto& entry : folder.listing.files) {
        visit.files.push_back(entry.name);
        if (entry.link) {
            visit.links.push_back(entry.name);
        }
    }
    return visit;
}

std::vector<Visit> walk(const std::string& start)
{
    std::vector<Visit> visits;
    FileUtils::walk_tree(start, [&](const FileUtils::WalkFolder& folder) {
        visits.push_back(record(folder));
        // True tells the walk to go on; false would end it.
        return true;
    });
    return visits;
}

// The order the walk must follow, read straight from std::filesystem: the
// folder, then each subfolder's whole tree in listing order.
void expected_walk(const std::string& path, const std::string& relative, std::vector<Visit>& visits)
{
    Visit visit{relative, path, {}, {}, {}};
    for (const fs::directory_entry& entry : fs::directory_iterator(FileUtils::to_path(path))) {
        const std::string name = FileUtils::to_utf8(entry.path().filename());
        (entry.is_directory() ? visit.folders : visit.files).push_back(name);
    }
    // The folder is recorded before its subfolders are entered, which gives the parent-first order
    // the walk is held to.
    visits.push_back(visit);
    for (const std::string& name : visits.back().folders) {
        // Names directly below the start stand alone, without "./" before them; deeper ones are
        // joined, so "a" and then "x" give "a" and "a/x" in POSIX style.
        expected_walk(FileUtils::join_path(path, name), relative == "." ? name : FileUtils::join_path(relative, name),
                      visits);
    }
}

std::vector<std::string> relatives(const std::vector<Visit>& visits)
{
    std::vector<std::string> names;
    for (const Visit& visit : visits) {
        names.push_back(visit.relative);
    }
    return names;
}

// The tests write relative paths with "/", while the walk joins with the platform's separator. On
// Windows "p/q/r/s" becomes "p\q\r\s"; elsewhere it stays as it is.
std::string native(const std::string& relative)
{
    std::string path = relative;
    if (FileUtils::native_style == PathStyle::windows) {
        for (char& c : path) {
            c = c == '/' ? '\\' : c;
        }
    }
    return path;
}

class TreeWalk : public TempTree {
protected:
    void SetUp() override
    {
        TempTree::SetUp();
        // A name ending in "/" is a folder. The counts in the tests below rest on this tree, so
        // adding or removing a folder changes them.
        build("", {{"a/a1.txt", 1},
                   {"a/x/deep.bin", 3},
                   {"a/y/"},
                   {"a/a2.txt", 2},
                   {"b/"},
                   {"c.txt", 4},
                   {".hidden", 5},
                   {"z/.hidden_folder/inner.txt", 6},
                   {"z/z1", 7},
                   {"m0"},
                   {"m1"},
                   {"m2"},
                   {"m3"},
                   {"n/"},
                   {"o/"},
                   {"p/q/r/s/"}});
    }

    // Links may need a privilege on Windows; the test is skipped without it.
    bool make_link(const std::string& link, const std::string& target, bool folder)
    {
        // With an error code the calls report a refusal instead of throwing, so the caller can
        // skip its test.
        std::error_code error;
        const fs::path at = FileUtils::to_path(path(link));
        // Windows has separate kinds of link for folders and files, so the caller must say which
        // one it wants; a target that does not exist could not tell.
        if (folder) {
            fs::create_directory_symlink(FileUtils::to_path(target), at, error);
        } else {
            fs::create_symlink(FileUtils::to_path(target), at, error);
        }
        return !error;
    }
};

TEST_F(TreeWalk, GoesDepthFirstInListingOrderWithEveryEntry)
{
    // The system does not promise any order of names, so the expected order is read from the same
    // unchanged tree and not written out here.
    std::vector<Visit> expected;
    expected_walk(path(), ".", expected);
    const std::vector<Visit> visits = walk(path());

    EXPECT_EQ(visits, expected);
    // Stops the test before front() is called on an empty vector, which would be undefined.
    ASSERT_FALSE(visits.empty());
    EXPECT_EQ(visits.front().relative, ".");
    EXPECT_EQ(visits.front().path, path());
    // The start, a with x and y, b, n, o, the four levels of p/q/r/s, and z with .hidden_folder: 1
    // + 3 + 3 + 4 + 2 = 13.
    EXPECT_EQ(visits.size(), 13U);
}

TEST_F(TreeWalk, BuildsEachFolderPathFromTheStartAndItsRelativePath)
{
    for (const Visit& visit : walk(path())) {
        // The start is left out because its path is the one passed in, which the test above
        // compares.
        if (visit.relative != ".") {
            EXPECT_EQ(visit.path, path(visit.relative));
            EXPECT_TRUE(fs::is_directory(FileUtils::to_path(visit.path))) << visit.path;
        }
    }
    const auto names = relatives(walk(path()));
    EXPECT_NE(std::find(names.begin(), names.end(), native("p/q/r/s")), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), native("z/.hidden_folder")), names.end());
}

TEST_F(TreeWalk, ListsLinksToFoldersWithoutEnteringThem)
{
    // "loop" points back at the start, so a walk that entered it would meet the same tree again.
    // The first link that cannot be made ends the chain and skips the test.
    if (!make_link("link_to_a", path("a"), true) || !make_link("loop", path(), true) ||
        !make_link("link_to_file", path("c.txt"), false) || !make_link("dangling", path("gone"), false)) {
        GTEST_SKIP() << "symbolic links cannot be made here";
    }
    std::vector<Visit> visits = walk(path());

    ASSERT_FALSE(visits.empty());
    const Visit& top = visits.front();
    // A link is listed by what it leads to: links to folders among the folders, a link to a file
    // among the files. A dangling one leads nowhere and goes with the files.
    EXPECT_NE(std::find(top.folders.begin(), top.folders.end(), "link_to_a"), top.folders.end());
    EXPECT_NE(std::find(top.folders.begin(), top.folders.end(), "loop"), top.folders.end());
    EXPECT_NE(std::find(top.files.begin(), top.files.end(), "link_to_file"), top.files.end());
    EXPECT_NE(std::find(top.files.begin(), top.files.end(), "dangling"), top.files.end());
    std::vector<std::string> links = top.links;
    std::sort(links.begin(), links.end());
    EXPECT_EQ(links, (std::vector<std::string>{"dangling", "link_to_a", "link_to_file", "loop"}));

    const auto names = relatives(visits);
    EXPECT_EQ(std::count(names.begin(), names.end(), "link_to_a"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "loop"), 0);
    // The same 13 as without links, so none of them added a visit.
    EXPECT_EQ(visits.size(), 13U);
}

TEST_F(TreeWalk, SkipsAFolderTheVisitorDeletedAndGoesOn)
{
    std::vector<std::string> seen;
    FileUtils::walk_tree(path(), [&](const FileUtils::WalkFolder& folder) {
        seen.push_back(folder.relative);
        // The top folder has been listed by now, so "a" and "p" are still due to be visited when
        // they vanish.
        if (folder.relative == ".") {
            fs::remove_all(FileUtils::to_path(path("a")));
            fs::remove_all(FileUtils::to_path(path("p")));
        }
        return true;
    });
    std::vector<std::string> sorted = seen;
    std::sort(sorted.begin(), sorted.end());
    // Of the 13 folders, three went with "a" and four with "p", which leaves these six. They are
    // sorted because the listing order differs between systems.
    EXPECT_EQ(sorted, (std::vector<std::string>{".", "b", "n", "o", "z", native("z/.hidden_folder")}));
}

TEST_F(TreeWalk, SkipsAFolderThatCannotBeListedAndGoesOn)
{
    std::vector<std::string> seen;
    FileUtils::walk_tree(path(), [&](const FileUtils::WalkFolder& folder) {
        seen.push_back(folder.relative);
        if (folder.relative == ".") {
            // Listed as a folder, but a file by the time the walk gets there.
            fs::remove_all(FileUtils::to_path(path("z")));
            write_file("z", 1);
        }
        return true;
    });
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "z"), 0);
    // 13 less "z" and its .hidden_folder; the other folders are still visited.
    EXPECT_EQ(seen.size(), 11U);
}

TEST_F(TreeWalk, EndsWhenTheVisitorSaysSo)
{
    int visits = 0;
    FileUtils::walk_tree(path(), [&](const FileUtils::WalkFolder&) {
        ++visits;
        // True after the first and second visit, false after the third, so a count above 3 would
        // mean the walk went on regardless.
        return visits < 3;
    });
    EXPECT_EQ(visits, 3);
}

TEST_F(TreeWalk, StartThatIsNoFolderYieldsNothing)
{
    // A missing start, a file and a path below a file each end in no visit, not in an exception.
    EXPECT_TRUE(walk(path("missing")).empty());
    EXPECT_TRUE(walk(path("c.txt")).empty());
    EXPECT_TRUE(walk(path("a/a1.txt/inside")).empty());
}

TEST(ChildRelative, StartsBelowTheRootWithoutADot)
{
    // No style is passed because no separator is added here, so the platform makes no difference.
    EXPECT_EQ(FileUtils::child_relative(".", "Photos"), "Photos");
    EXPECT_EQ(FileUtils::child_relative("a", "b", PathStyle::posix), "a/b");
    EXPECT_EQ(FileUtils::child_relative("a\\b", "c", PathStyle::windows), "a\\b\\c");
}

} // namespace
