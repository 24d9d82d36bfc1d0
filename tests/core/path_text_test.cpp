// SPDX-License-Identifier: Apache-2.0
#include "core/path_text.hpp"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace {

using FileUtils::PathStyle;

const char* style_name(PathStyle style)
{
    // Any style other than windows prints as posix, so a style added to PathStyle later needs its
    // own branch here to be named rightly in failure messages.
    return style == PathStyle::windows ? "windows" : "posix";
}

// One row of input with its expected output. The style travels with the row instead of coming from
// the platform, so Windows and POSIX rows both run wherever the tests are built.
struct JoinCase {
    PathStyle style;
    std::string first;
    std::string second;
    std::string joined;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of JoinCase. Without it a failing row would be shown as raw bytes.
void PrintTo(const JoinCase& c, std::ostream* out)
{
    *out << style_name(c.style) << ": \"" << c.first << "\" + \"" << c.second << "\" -> \"" << c.joined << '"';
}

// Holds no state; it ties the test to its rows. Both INSTANTIATE_TEST_SUITE_P blocks must name
// this class, and their prefixes keep the two sets of rows apart in the test names.
class JoinPath : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinPath, AddsOneSeparatorOnlyWhenNeeded)
{
    const JoinCase& c = GetParam();
    EXPECT_EQ(FileUtils::join_path(c.first, c.second, c.style), c.joined);
}

// Either slash counts as an ending separator, but the one added is a backslash: "C:/Users/x" gains
// "\" although it is written with "/", while "D:\Photos/" gains nothing. A bare drive gains none
// either, because "C:x" is relative to the current folder of that drive and "C:\x" would name
// another place. An empty first part gives the second part back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Windows, JoinPath,
    ::testing::Values(JoinCase{PathStyle::windows, "C:\\", "Photos/", "C:\\Photos/"},
                      JoinCase{PathStyle::windows, "C:/Users/x", "Photos/", "C:/Users/x\\Photos/"},
                      JoinCase{PathStyle::windows, "D:\\Photos/", ".", "D:\\Photos/."},
                      JoinCase{PathStyle::windows, "D:\\Photos/.", "a.txt", "D:\\Photos/.\\a.txt"},
                      JoinCase{PathStyle::windows, "C:", "x", "C:x"},
                      JoinCase{PathStyle::windows, "z:", "x", "z:x"},
                      // Nothing is normalised, on either side.
                      JoinCase{PathStyle::windows, "C:\\a\\\\", "..\\b", "C:\\a\\\\..\\b"},
                      JoinCase{PathStyle::windows, "C:\\a", "b\\c/", "C:\\a\\b\\c/"},
                      JoinCase{PathStyle::windows, "", "x", "x"}));

// An ending "/" makes a further separator needless, so "/" and "x" give "/x" and not "//x".
INSTANTIATE_TEST_SUITE_P(
    Posix, JoinPath,
    ::testing::Values(JoinCase{PathStyle::posix, "/home/x", "Photos/", "/home/x/Photos/"},
                      JoinCase{PathStyle::posix, "/", "x", "/x"},
                      JoinCase{PathStyle::posix, "/media/usb/", ".", "/media/usb/."},
                      // "\" is an ordinary character of a POSIX name, and
                      // "C:" an ordinary folder name.
                      JoinCase{PathStyle::posix, "a\\", "b", "a\\/b"},
                      JoinCase{PathStyle::posix, "C:", "x", "C:/x"},
                      JoinCase{PathStyle::posix, "a//", "./b", "a//./b"}));

// The path comes before the start, in the order of the call. Both are strings, so the compiler
// does not notice a row that swaps them.
struct RelativeCase {
    PathStyle style;
    std::string path;
    std::string start;
    std::string relative;
};

void PrintTo(const RelativeCase& c, std::ostream* out)
{
    *out << style_name(c.style) << ": \"" << c.path << "\" from \"" << c.start << "\" -> \"" << c.relative << '"';
}

class RelativePath : public ::testing::TestWithParam<RelativeCase> {};

TEST_P(RelativePath, GivesTheNormalisedPathFromTheStart)
{
    const RelativeCase& c = GetParam();
    EXPECT_EQ(FileUtils::relative_path(c.path, c.start, c.style), c.relative);
}

// In "C:/P//a/./x/../b/" the empty and "." parts drop out and "x/.." cancels itself, which leaves
// "a\b" below "C:\P". From "C:\b\c" to "C:\a\x" just the drive root is shared, so two ".." climb
// out of b and c before "a\x" follows. Equal folders give ".", not an empty string.
INSTANTIATE_TEST_SUITE_P(
    Windows, RelativePath,
    ::testing::Values(RelativeCase{PathStyle::windows, "C:\\Photos", "C:\\Photos", "."},
                      RelativeCase{PathStyle::windows, "C:\\Photos\\", "C:/Photos", "."},
                      RelativeCase{PathStyle::windows, "C:\\", "C:\\", "."},
                      RelativeCase{PathStyle::windows, "D:\\Photos/.", "D:\\Photos/", "."},
                      RelativeCase{PathStyle::windows, "D:\\Photos/.\\a.txt", "D:\\Photos/", "a.txt"},
                      RelativeCase{PathStyle::windows, "C:\\P\\a/b\\c", "C:\\P", "a\\b\\c"},
                      RelativeCase{PathStyle::windows, "C:/P//a/./x/../b/", "C:\\P", "a\\b"},
                      RelativeCase{PathStyle::windows, "C:\\a\\x", "C:\\b\\c", "..\\..\\a\\x"},
                      // Windows names match without regard to case; the
                      // path's own spelling is kept for what follows.
                      RelativeCase{PathStyle::windows, "c:\\PHOTOS\\Eté", "C:\\Photos", "Eté"},
                      RelativeCase{PathStyle::windows, "C:\\Users\\X\\Docs", "C:\\users\\x", "Docs"}));

// Case counts here: "/A/b" shares nothing with "/a" but the root, hence "../A/b". Two relative
// paths can be compared as well, as "C:/x" from "C:" shows, where "C:" is an ordinary first name.
INSTANTIATE_TEST_SUITE_P(
    Posix, RelativePath,
    ::testing::Values(RelativeCase{PathStyle::posix, "/a", "/a", "."},
                      RelativeCase{PathStyle::posix, "/a/", "/a", "."},
                      RelativeCase{PathStyle::posix, "/", "/", "."},
                      RelativeCase{PathStyle::posix, "/a/b/c", "/a", "b/c"},
                      RelativeCase{PathStyle::posix, "/a/./b//c/", "/a/", "b/c"},
                      RelativeCase{PathStyle::posix, "/a/x/../b", "/a", "b"},
                      RelativeCase{PathStyle::posix, "/a/b", "/a/c/d", "../../b"},
                      RelativeCase{PathStyle::posix, "/A/b", "/a", "../A/b"},
                      RelativeCase{PathStyle::posix, "/a/b\\c", "/a", "b\\c"},
                      RelativeCase{PathStyle::posix, "C:/x", "C:", "x"}));

TEST(RelativePathAcrossDrives, IsRefused)
{
    // No chain of ".." leads from one drive to another, so the call has to throw instead of
    // returning a path that would be wrong.
    EXPECT_THROW(FileUtils::relative_path("D:\\x", "C:\\x", PathStyle::windows), std::invalid_argument);
    // The drive letter is matched without regard to case, so "d:" and "D:" are one drive and this
    // call must not be refused.
    EXPECT_EQ(FileUtils::relative_path("d:\\x\\y", "D:\\x", PathStyle::windows), "y");
}

struct DisplayCase {
    PathStyle style;
    std::string root;
    std::string item;
    std::string shown;
};

void PrintTo(const DisplayCase& c, std::ostream* out)
{
    *out << style_name(c.style) << ": \"" << c.root << "\" + \"" << c.item << "\" -> \"" << c.shown << '"';
}

class DisplayPath : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayPath, ShowsTheJoinedPath)
{
    const DisplayCase& c = GetParam();
    EXPECT_EQ(FileUtils::display_path(c.root, c.item, c.style), c.shown);
}

// In Windows style every backslash is shown as "/", whether it came from the root, the item or the
// join: "D:\Backup\" and "a\b.txt" read "D:/Backup/a/b.txt". "C:" and "x" still get no separator.
// In POSIX style the backslash of "a\b" is part of the name and stays.
INSTANTIATE_TEST_SUITE_P(
    Styles, DisplayPath,
    ::testing::Values(DisplayCase{PathStyle::windows, "C:\\", "Photos/", "C:/Photos/"},
                      DisplayCase{PathStyle::windows, "C:/Users/x", "Photos/", "C:/Users/x/Photos/"},
                      DisplayCase{PathStyle::windows, "D:\\Backup\\", "a\\b.txt", "D:/Backup/a/b.txt"},
                      DisplayCase{PathStyle::windows, "C:", "x", "C:x"},
                      DisplayCase{PathStyle::posix, "/media/usb", "Photos/", "/media/usb/Photos/"},
                      DisplayCase{PathStyle::posix, "/media/usb", "a\\b", "/media/usb/a\\b"}));

} // namespace

namespace {

struct SplitCase {
    PathStyle style;
    std::string path;
    std::string parent;
    std::string name;
};

void PrintTo(const SplitCase& c, std::ostream* out)
{
    *out << style_name(c.style) << ": \"" << c.path << "\" -> \"" << c.parent << "\" + \"" << c.name << '"';
}

class ParentAndName : public ::testing::TestWithParam<SplitCase> {};

// The folder the mirror opens for an item and the item's own name there.
TEST_P(ParentAndName, SplitsOffTheLastNameWithoutItsSeparators)
{
    const SplitCase& c = GetParam();
    // The qualifier is needed: inside the test the plain name ParentAndName means the fixture
    // class, not the result type.
    const FileUtils::ParentAndName split = FileUtils::parent_and_name(c.path, c.style);
    EXPECT_EQ(split.parent, c.parent);
    EXPECT_EQ(split.name, c.name);
}

// Ending separators go before the split, and so does the whole run between parent and name:
// "a//b//" gives "a" and "b". A root keeps its separator, since "D:" without it would mean the
// current folder of the drive. A root by itself has an empty name, and a single relative name has
// "." as its parent.
INSTANTIATE_TEST_SUITE_P(
    Styles, ParentAndName,
    ::testing::Values(SplitCase{PathStyle::windows, "D:\\Photos/", "D:\\", "Photos"},
                      SplitCase{PathStyle::windows, "C:/Users/x\\Photos/", "C:/Users/x", "Photos"},
                      SplitCase{PathStyle::windows, "C:\\", "C:\\", ""},
                      SplitCase{PathStyle::windows, "C:x", "C:", "x"},
                      SplitCase{PathStyle::posix, "/media/usb/Photos/", "/media/usb", "Photos"},
                      SplitCase{PathStyle::posix, "/top", "/", "top"},
                      SplitCase{PathStyle::posix, "/", "/", ""},
                      SplitCase{PathStyle::posix, "backup", ".", "backup"},
                      SplitCase{PathStyle::posix, "a//b//", "a", "b"},
                      SplitCase{PathStyle::posix, "/a/b\\c", "/a", "b\\c"}));

} // namespace
