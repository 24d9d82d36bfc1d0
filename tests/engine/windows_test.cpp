// SPDX-License-Identifier: Apache-2.0
// What only a Windows build can show: backslash joins on real folders, names
// the file system matches without case, UTF-16 names, and the system's own
// copy and time calls.
#ifdef _WIN32

#include "core/fs_error.hpp"
#include "core/tree_walk.hpp"
#include "core/path_text.hpp"
#include "core/utf8_path.hpp"
#include "engine/count.hpp"
#include "engine/file_copy.hpp"
#include "engine/mirror.hpp"
#include "support/recorded_progress.hpp"
#include "support/folder_ops.hpp"
#include "support/temp_tree.hpp"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

namespace zembrill_test {
namespace {

namespace fs = std::filesystem;

// Reads the folder through the program's own listing, so names are compared as the mirror sees
// them. The listing keeps folders and files apart; here they become one sorted list.
std::vector<std::string> listed_names(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    const FileUtils::FolderListing listing = FileUtils::list_path(folder, error);
    for (const auto* group : {&listing.folders, &listing.files}) {
        for (const FileUtils::ListedEntry& entry : *group) {
            names.push_back(entry.name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Windows deletes no read-only file: clears the bit on the whole tree so
// that the fixture can remove it.
void make_writable(const std::string& root)
{
    std::error_code error;
    // The error_code forms end the loop on a failure instead of throwing, which matters because
    // this runs during tear-down.
    for (fs::recursive_directory_iterator it(FileUtils::to_path(root), error), end; !error && it != end;
         it.increment(error)) {
        ::SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// Returns void because ASSERT_TRUE needs it. A failure leaves only this helper; the calling test
// goes on.
void set_read_only(const std::string& path)
{
    ASSERT_TRUE(::SetFileAttributesW(FileUtils::to_path(path).c_str(), FILE_ATTRIBUTE_READONLY));
}

bool is_read_only(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesW(FileUtils::to_path(path).c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the read-only one included: without the first
    // check a missing file would count as read-only.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

class WindowsTree : public TempTree {
protected:
    void TearDown() override
    {
        // Has to come before the base's tear-down, which removes the tree.
        make_writable(root_);
        TempTree::TearDown();
    }
};

class WindowsMirror : public WindowsTree {
protected:
    void SetUp() override
    {
        WindowsTree::SetUp();
        build("left", {});
        build("right", {});
    }

    // Roots as the drive scan gives them: ending in a backslash.
    std::string left_root() const { return path("left") + "\\"; }
    // The item is joined to this, and it brings a forward slash of its own: "Photos/" gives a path
    // ending in "right\Photos/".
    std::string right_root() const { return path("right") + "\\"; }

    FileSync::MirrorResult mirror(const std::string& item)
    {
        return FileSync::sync_directories(FileUtils::join_path(left_root(), item),
                                          FileUtils::join_path(right_root(), item), progress_);
    }

    // The recorded facts' lines that start with `prefix`, in order.
    std::vector<std::string> facts_starting(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& line : fact_lines(progress_)) {
            if (line.rfind(prefix, 0) == 0) {
                found.push_back(line);
            }
        }
        return found;
    }

    RecordedProgress progress_;
};

TEST_F(WindowsMirror, TellsPathsJoinedWithBackslashesAsBuilt)
{
    build("left", {{"Photos/a.txt", 3}, {"Photos/sub/b.txt", 5}});

    mirror("Photos/");
    const std::string left = left_root() + "Photos/";
    const std::string right = right_root() + "Photos/";
    EXPECT_EQ(facts_starting("copying"),
              (std::vector<std::string>{"copying " + left + "a.txt (3) > " + right + ".\\a.txt",
                                        "copying " + left + "sub\\b.txt (5) > " + right + "sub\\b.txt"}));
    EXPECT_EQ(read_file("right/Photos/a.txt"), "xxx");
    EXPECT_EQ(read_file("right/Photos/sub/b.txt"), "xxxxx");

    mirror("Photos/");
    ASSERT_FALSE(facts_starting("checking").empty());
    EXPECT_EQ(facts_starting("checking").front(), "checking " + left + "a.txt (3) > " + right + ".\\a.txt");
}

TEST_F(WindowsMirror, ShowsDisplayPathsWithForwardSlashes)
{
    EXPECT_EQ(FileUtils::display_path("C:\\Users\\x", "Photos/"), "C:/Users/x/Photos/");
    EXPECT_EQ(FileUtils::display_path("D:\\", "a.txt"), "D:/a.txt");
}

// The file system finds "report.txt" for "Report.TXT": the mirror neither
// copies it again nor deletes it, and the right keeps its own spelling.
TEST_F(WindowsMirror, TakesANameThatDiffersOnlyInCaseForTheSameEntry)
{
    build("left", {{"Item/Report.TXT", 4}, {"Item/Docs/f.txt", 2}});
    build("right", {{"Item/report.txt", 4}, {"Item/docs/f.txt", 2}});

    const FileSync::MirrorResult result = mirror("Item/");

    EXPECT_EQ(result.files_copied, 0);
    EXPECT_EQ(result.files_up_to_date, 2);
    EXPECT_EQ(result.entries_deleted, 0);
    EXPECT_TRUE(progress_.deleted().empty());
    EXPECT_EQ(listed_names(path("right/Item")), (std::vector<std::string>{"docs", "report.txt"}));
    EXPECT_EQ(listed_names(path("right/Item/docs")), (std::vector<std::string>{"f.txt"}));
}

TEST_F(WindowsMirror, CopiesAndListsAccentedAndNonBmpNamesIntact)
{
    const std::string accented = "\u00e9t\u00e9.txt";          // été.txt
    const std::string astral = "\U0001F600 \U00010348";        // beyond the BMP: surrogate pairs
    build("left", {{"Item/" + accented, 6}, {"Item/" + astral + "/inner.txt", 1}});

    const FileSync::MirrorResult result = mirror("Item/");

    EXPECT_EQ(result.files_copied, 2);
    EXPECT_EQ(result.files_skipped, 0) << fact_text(progress_);
    EXPECT_EQ(listed_names(path("right/Item")), listed_names(path("left/Item")));
    EXPECT_EQ(listed_names(path("right/Item")), (std::vector<std::string>{accented, astral}));
    EXPECT_EQ(read_file("right/Item/" + astral + "/inner.txt"), "x");
    ASSERT_FALSE(facts_starting("copying").empty());
    EXPECT_EQ(facts_starting("copying").front(),
              "copying " + left_root() + "Item/" + accented + " (6) > " + right_root() + "Item/.\\" + accented);

    const FileSync::CountResult count =
        FileSync::count_directory_comparison(left_root() + "Item/", right_root() + "Item/", progress_, {});
    EXPECT_EQ(count.match_correct, 4); // the item, the folder and both files
    EXPECT_EQ(count.match_incorrect + count.non_match, 0);
}

TEST_F(WindowsMirror, ReportsAFailedFileWithTheSystemsText)
{
    // A source file another program holds open without sharing cannot be read.
    build("left", {{"Item/Sub/a.txt", 1}});
    const std::wstring held_path = FileUtils::to_path(path("left/Item/Sub/a.txt")).wstring();
    const HANDLE held = ::CreateFileW(held_path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    const FileSync::MirrorResult result = mirror("Item/");
    ::CloseHandle(held);

    EXPECT_EQ(result.files_skipped, 1);
    const std::string source = left_root() + "Item/Sub\\a.txt";
    const std::vector<FileUtils::Failure> left_out = progress_.left_out();
    ASSERT_EQ(paths_of(left_out), std::vector<std::string>{source});
    const FileUtils::Failure& failure = left_out.front();
    // The system's own code, never one of the run's reasons nor a full disk,
    // and its text on one line.
    EXPECT_TRUE(failure.error);
    EXPECT_NE(failure.error.category(), FileUtils::run_category()) << failure.error.message();
    EXPECT_FALSE(FileUtils::out_of_space(failure.error)) << failure.error.message();
    EXPECT_EQ(failure.error.message().find('\r'), std::string::npos) << failure.error.message();
}

// Linux deletes a read-only file; so does the mirror on Windows, whose
// system refuses until the bit is cleared.
TEST_F(WindowsMirror, DeletesReadOnlyExtras)
{
    build("left", {{"Item/kept.txt", 1}});
    build("right", {{"Item/kept.txt", 1}, {"Item/old.txt", 2}, {"Item/gone/inner.txt", 3}});
    set_read_only(path("right/Item/old.txt"));
    set_read_only(path("right/Item/gone/inner.txt"));

    const FileSync::MirrorResult result = mirror("Item/");

    EXPECT_TRUE(result.completed) << result.failure.path << ": " << result.failure.error.message();
    EXPECT_EQ(result.entries_deleted, 2);
    EXPECT_EQ(listed_names(path("right/Item")), std::vector<std::string>{"kept.txt"});
}

class WindowsFileCopy : public WindowsTree {};

TEST_F(WindowsFileCopy, ReplacesAnExistingDestinationAndLeavesNoTemporaryFile)
{
    // Letters and lengths both differ, so a b.txt that was kept or only partly overwritten would
    // show.
    write_file("a.txt", 10, 'n');
    write_file("b.txt", 3, 'o');

    zembrill_test::copy_between(path("a.txt"), path("b.txt"));

    EXPECT_EQ(read_file("b.txt"), std::string(10, 'n'));
    // A temporary file left beside b.txt would be a third name here.
    EXPECT_EQ(listed_names(path()), (std::vector<std::string>{"a.txt", "b.txt"}));
}

// The system's copy carries the read-only bit, and Windows replaces no
// read-only file: the next copy must still get through.
TEST_F(WindowsFileCopy, CarriesTheReadOnlyBitAndReplacesAReadOnlyCopy)
{
    write_file("a.txt", 3, 'a');
    set_read_only(path("a.txt"));
    zembrill_test::copy_between(path("a.txt"), path("b.txt"));
    EXPECT_TRUE(is_read_only(path("b.txt")));

    write_file("c.txt", 5, 'c');
    // b.txt is read-only from the copy before, so the system refuses to replace it until the bit
    // is cleared.
    zembrill_test::copy_between(path("c.txt"), path("b.txt"));

    EXPECT_EQ(read_file("b.txt"), "ccccc");
    // The bit follows the new source: c.txt is writable, and nothing is taken over from the file
    // replaced.
    EXPECT_FALSE(is_read_only(path("b.txt")));
    EXPECT_EQ(listed_names(path()), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
}

TEST_F(WindowsFileCopy, ThrowsTheSystemsErrorWhenTheSourceIsGone)
{
    try {
        zembrill_test::copy_between(path("missing.txt"), path("b.txt"));
        // Reached only when the copy does not throw. An exception of another type passes the catch
        // below and fails the test as well.
        FAIL() << "no error";
    } catch (const FileUtils::FsError& error) {
        // Number and category must both match; the same number in the generic category would not
        // be equal.
        EXPECT_EQ(error.code(), std::error_code(ERROR_FILE_NOT_FOUND, std::system_category()));
        // The error names the source, not the destination.
        EXPECT_EQ(error.path(), path("missing.txt"));
    }
    // Not even an empty b.txt or a temporary file may stay behind after the failure.
    EXPECT_EQ(listed_names(path()), std::vector<std::string>{});
}

std::uint64_t modified_ticks(const std::string& file)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(FileUtils::to_path(file).c_str(), GetFileExInfoStandard, &data)) {
        // No time set in these tests is 0, so a failed read shows as a mismatch.
        return 0;
    }
    // Widened before the shift: moving a 32-bit value by 32 bits is undefined.
    return (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// The standard library here keeps whole seconds only; the copy keeps the
// system's 100 ns ticks.
TEST_F(WindowsFileCopy, KeepsTheModificationTimeToTheTick)
{
    write_file("a.txt", 4);
    // The added part is 123456.7 microseconds, so a copy that kept only microseconds would lose
    // the last digit and fail.
    const std::uint64_t when = 132223104000000000ULL + 1234567; // 2020-01-01, 0.1234567 s past
    // FILETIME takes the low half first; the cast keeps the lower 32 bits.
    const FILETIME modified{static_cast<DWORD>(when), static_cast<DWORD>(when >> 32)};
    const HANDLE handle = ::CreateFileW(FileUtils::to_path(path("a.txt")).c_str(), FILE_WRITE_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    // The null pointers leave the creation and access times as they are.
    ASSERT_TRUE(::SetFileTime(handle, nullptr, nullptr, &modified));
    ::CloseHandle(handle);
    // Some file systems store coarser times. This makes sure the source really has the tick, so
    // that a difference after the copy comes from the copy.
    ASSERT_EQ(modified_ticks(path("a.txt")), when);

    zembrill_test::copy_between(path("a.txt"), path("b.txt"));

    EXPECT_EQ(modified_ticks(path("b.txt")), when);
}

} // namespace
} // namespace zembrill_test

#endif
