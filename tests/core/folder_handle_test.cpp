// SPDX-License-Identifier: Apache-2.0
#include "core/entry_info.hpp"

#include "core/fs_error.hpp"
#include "core/path_text.hpp"
#include "core/utf8_path.hpp"
#include "support/temp_tree.hpp"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using FileUtils::EntryInfo;
using FileUtils::FolderHandle;
using FileUtils::Presence;
using zembrill_test::TempTree;

// A handle must answer exactly as a query of the joined path: the mirror and
// the count decide on these answers.
class FolderHandleTest : public TempTree {
protected:
    void SetUp() override
    {
        TempTree::SetUp();
        build("", {{"dir/file.txt", 7}, {"dir/empty", 0}, {"dir/sub/"}, {"plain.txt", 3}});
        std::error_code error;
        // Stays true only if all three links are made. A successful call clears error, so without
        // the "and" a later link would hide an earlier failure.
        links_ = true;
        fs::create_symlink(FileUtils::to_path(path("dir/file.txt")), FileUtils::to_path(path("dir/to_file")), error);
        links_ = links_ && !error;
        // Nothing is ever created at dir/gone, so this link leads nowhere.
        fs::create_symlink(FileUtils::to_path(path("dir/gone")), FileUtils::to_path(path("dir/dangling")), error);
        links_ = links_ && !error;
        fs::create_directory_symlink(FileUtils::to_path(path("dir/sub")), FileUtils::to_path(path("dir/to_sub")),
                                     error);
        links_ = links_ && !error;
    }

    // Puts each name to the handle and to query_entry on the joined path, then compares the two
    // answers field by field. No expected value is written by hand, so a mistake shared by both
    // would pass here.
    void expect_same_answers(const std::string& folder)
    {
        const FolderHandle handle(path(folder));
        // The last name has several parts: under dir it goes down into sub and back up to
        // file.txt.
        for (const std::string name :
             {"file.txt", "empty", "sub", "missing", "to_file", "dangling", "to_sub", "sub/../file.txt"}) {
            const EntryInfo expected = FileUtils::query_entry(FileUtils::join_path(path(folder), name));
            const EntryInfo answer = handle.query(name);
            SCOPED_TRACE(folder + " / " + name);
            EXPECT_EQ(answer.presence, expected.presence);
            EXPECT_EQ(answer.folder, expected.folder);
            EXPECT_EQ(answer.regular, expected.regular);
            EXPECT_EQ(answer.size, expected.size);
        }
    }

    bool links_ = false;
};

TEST_F(FolderHandleTest, AnswersAsTheJoinedPathDoes)
{
    // Without the links, their names would just be missing entries, and the comparison would pass
    // without trying any link.
    if (!links_) {
        GTEST_SKIP() << "symbolic links cannot be made here";
    }
    // An open folder, a file where a folder is expected, and a missing folder
    // (these two answer through the joined path).
    for (const std::string folder : {"dir", "plain.txt", "nowhere"}) {
        expect_same_answers(folder);
    }
}

TEST_F(FolderHandleTest, FollowsTheFolderItWasOpenedOn)
{
    const FolderHandle handle(path("dir"));
    EXPECT_EQ(handle.size("file.txt"), 7u);
    write_file("dir/later.txt", 5);
    EXPECT_EQ(handle.query("later.txt").size, 5u); // asked when asked, not when opened
    fs::remove(FileUtils::to_path(path("dir/file.txt")));
    // The handle gave 7 bytes for this name above, so absent shows that it does not repeat an
    // earlier answer.
    EXPECT_EQ(handle.query("file.txt").presence, Presence::absent);
}

TEST_F(FolderHandleTest, SizeOfAMissingEntryThrowsWithTheJoinedPath)
{
    // The handle is built outside the try: opening it on the missing folder must not throw, and
    // the error has to come from size.
    for (const std::string folder : {"dir", "nowhere"}) {
        const FolderHandle handle(path(folder));
        try {
            handle.size("missing");
            // Unlike FAIL, this does not return from the test, so the other folder is still tried.
            ADD_FAILURE() << "no failure for " << folder;
        } catch (const FileUtils::FsError& error) {
            EXPECT_EQ(error.path(), FileUtils::join_path(path(folder), "missing"));
            EXPECT_EQ(error.code(), std::make_error_code(std::errc::no_such_file_or_directory));
        }
    }
}

} // namespace
