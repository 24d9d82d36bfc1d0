// SPDX-License-Identifier: Apache-2.0
#include "core/folder.hpp"
#include "core/path_text.hpp"
#include "core/utf8_path.hpp"
#include "support/temp_tree.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using FileUtils::EntryKind;
using FileUtils::Folder;
using zembrill_test::TempTree;

// The mirror, the count and the check decide on these answers: an open
// folder's answer about a name is the answer about the joined path.
class FolderTest : public TempTree {
protected:
    void SetUp() override
    {
        TempTree::SetUp();
        build("", {{"dir/file.txt", 7}, {"dir/empty", 0}, {"dir/sub/"}, {"plain.txt", 3}});
        std::error_code error;
        links_ = true;
        fs::create_symlink(FileUtils::to_path(path("dir/file.txt")), FileUtils::to_path(path("dir/to_file")), error);
        links_ = links_ && !error;
        fs::create_symlink(FileUtils::to_path(path("dir/gone")), FileUtils::to_path(path("dir/dangling")), error);
        links_ = links_ && !error;
        fs::create_directory_symlink(FileUtils::to_path(path("dir/sub")), FileUtils::to_path(path("dir/to_sub")),
                                     error);
        links_ = links_ && !error;
    }

    bool links_ = false;
};

struct Answer {
    const char* name;
    EntryKind followed;
    EntryKind itself;
    std::uint64_t size; // followed
};

TEST_F(FolderTest, AnswersAsTheJoinedPathDoes)
{
    if (!links_) {
        GTEST_SKIP() << "symbolic links cannot be made here";
    }
    std::error_code error;
    const Folder dir = Folder::open(path("dir"), false, error);
    ASSERT_TRUE(dir) << error.message();
    for (const Answer& a : {Answer{"file.txt", EntryKind::file, EntryKind::file, 7},
                            Answer{"empty", EntryKind::file, EntryKind::file, 0},
                            Answer{"sub", EntryKind::folder, EntryKind::folder, 0},
                            Answer{"missing", EntryKind::missing, EntryKind::missing, 0},
                            Answer{"to_file", EntryKind::file, EntryKind::link, 7},
                            Answer{"dangling", EntryKind::missing, EntryKind::link, 0},
                            Answer{"to_sub", EntryKind::folder, EntryKind::link, 0}}) {
        SCOPED_TRACE(a.name);
        const FileUtils::EntryStat followed = dir.stat(a.name, true);
        EXPECT_EQ(followed.kind, a.followed);
        EXPECT_EQ(dir.stat(a.name, false).kind, a.itself);
        EXPECT_FALSE(followed.error); // a missing entry is an absence, never a failure
        if (a.followed == EntryKind::file) {
            EXPECT_EQ(followed.size, a.size);
        }
        const std::string joined = FileUtils::join_path(path("dir"), a.name);
        EXPECT_EQ(FileUtils::stat_path(joined, true).kind, followed.kind);
        EXPECT_EQ(FileUtils::stat_path(joined, false).kind, a.itself);
        EXPECT_EQ(FileUtils::exists(joined), a.followed != EntryKind::missing);
    }
}

// Opened once, a folder is that folder: renamed away, it is still the one
// asked (POSIX; on Windows a folder is its path, checked when opened), and
// its identity tells it from any folder put at its old path.
TEST_F(FolderTest, FollowsTheFolderItWasOpenedOn)
{
    std::error_code error;
    const Folder dir = Folder::open(path("dir"), false, error);
    ASSERT_TRUE(dir);
    fs::rename(FileUtils::to_path(path("dir")), FileUtils::to_path(path("moved")));
    build("dir", {{"file.txt", 1}});
#ifndef _WIN32
    EXPECT_EQ(dir.stat("file.txt", true).size, 7u);
#endif
    EXPECT_NE(FileUtils::identity_of(path("dir")), dir.identity());
    EXPECT_EQ(FileUtils::identity_of(path("moved")), dir.identity());
}

// A listing tells each name's kind, and on Windows a file's size as well:
// the marking pass then asks no question per file. A listed size is the
// size a question gives; a folder, a link or anything else has none listed.
TEST_F(FolderTest, ListingTellsFileSizesWhereTheSystemListsThem)
{
    std::error_code error;
    const Folder dir = Folder::open(path("dir"), false, error);
    ASSERT_TRUE(dir);
    std::vector<FileUtils::NamedEntry> entries;
    ASSERT_FALSE(dir.list(entries));
    const std::uint64_t asked = FileUtils::entry_questions_on_this_thread();
    int files = 0;
    for (const FileUtils::NamedEntry& entry : entries) {
        SCOPED_TRACE(entry.name);
#ifdef _WIN32
        EXPECT_EQ(entry.sized, entry.kind == EntryKind::file);
#else
        EXPECT_FALSE(entry.sized);
#endif
        if (entry.sized) {
            ++files;
            EXPECT_EQ(entry.size, entry.name == "file.txt" ? 7U : 0U);
        }
    }
    EXPECT_EQ(FileUtils::entry_questions_on_this_thread(), asked); // the listing asked nothing per name
#ifdef _WIN32
    EXPECT_EQ(files, 2); // file.txt and empty; links, if any, are reparse points
#endif
}

TEST_F(FolderTest, OpeningWhatIsNoFolderFails)
{
    for (const char* name : {"plain.txt", "nowhere", "dir/file.txt"}) {
        std::error_code error;
        EXPECT_FALSE(Folder::open(path(name), true, error)) << name;
        EXPECT_TRUE(error) << name;
    }
    if (links_) {
        std::error_code error;
        EXPECT_FALSE(Folder::open(path("dir/to_sub"), false, error)); // never through a link unless asked
        EXPECT_TRUE(Folder::open(path("dir/to_sub"), true, error));
    }
}

} // namespace
