// SPDX-License-Identifier: Apache-2.0
#include "engine/storage_release.hpp"

#include "core/folder.hpp"
#include "core/utf8_path.hpp"
#include "engine/file_copy.hpp"
#include "support/folder_ops.hpp"
#include "support/temp_tree.hpp"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zembrill_test {
namespace {

namespace fs = std::filesystem;

class StorageReleaseTest : public TempTree {};

// Only the blocks are given back later: every name goes, and every new file
// is in place, when the call returns, as without a release.
TEST_F(StorageReleaseTest, NamesChangeAtOnceAndOnlyTheBlocksWait)
{
    build("from", {{"a.txt", 10}});
    build("to", {{"a.txt", 100}, {"extra.txt", 5}, {"old/b.txt", 2}, {"old/sub/c.txt", 3}});
    build("outside", {{"kept.txt", 4}});
    std::error_code error;
    fs::create_directory_symlink(FileUtils::to_path(path("outside")), FileUtils::to_path(path("to/link")), error);
    const bool linked = !error;

    FileSync::StorageRelease release;
    write_file("from/a.txt", 10, 'n');
    zembrill_test::copy_between(path("from/a.txt"), path("to/a.txt"), &release);
    EXPECT_EQ(read_file("to/a.txt"), std::string(10, 'n'));
    zembrill_test::remove_at(path("to/extra.txt"), &release);
    zembrill_test::remove_at(path("to/old"), &release);
    if (linked) {
        zembrill_test::remove_at(path("to/link"), &release);
    }
    EXPECT_EQ(names_in("to"), std::vector<std::string>{"a.txt"});

    release.drain();
    EXPECT_FALSE(release.pending());
    EXPECT_EQ(names_in("outside"), std::vector<std::string>{"kept.txt"});
    EXPECT_EQ(read_file("to/a.txt"), std::string(10, 'n'));
}

TEST_F(StorageReleaseTest, AFailedRemovalKeepsTheEntryAndHoldsNothing)
{
    FileSync::StorageRelease release;
    EXPECT_THROW(zembrill_test::remove_at(path("nothing"), &release), std::exception);
    EXPECT_FALSE(release.pending());
    std::error_code error;
    const FileUtils::Folder folder = FileUtils::Folder::open(path(), true, error);
    EXPECT_EQ(release.hold(folder, "nothing"), -1);
}

// The descriptors this process has open (Linux): a handle the release kept
// would hold its file's blocks until the program ends.
std::size_t open_descriptors()
{
    std::error_code error;
    std::size_t count = 0;
    for (fs::directory_iterator it("/proc/self/fd", error), end; !error && it != end; it.increment(error)) {
        ++count;
    }
    return count;
}

// "f7", "to/f7": appended, not "f" + std::to_string(i), which GCC 12 warns
// about (a false -Wrestrict) in optimised builds.
std::string numbered(const char* stem, int i)
{
    std::string name = stem;
    name += std::to_string(i);
    return name;
}

TEST_F(StorageReleaseTest, EveryHandleHeldIsClosed)
{
#ifdef _WIN32
    // Nothing is held on Windows. Under Wine, /proc/self/fd is Wine's own
    // table, where other handles come and go meanwhile.
    GTEST_SKIP() << "the release holds no handle on Windows";
#endif
    if (!fs::exists("/proc/self/fd")) {
        GTEST_SKIP() << "no descriptor table to read here";
    }
    for (int i = 0; i < 40; ++i) {
        build("to", {{numbered("f", i), 64}});
    }
    const std::size_t before = open_descriptors();
    {
        FileSync::StorageRelease release;
        for (int i = 0; i < 20; ++i) {
            zembrill_test::remove_at(path(numbered("to/f", i)), &release);
        }
        release.drain();
        EXPECT_EQ(open_descriptors(), before);
        // The rest are left for the release's end to give back.
        for (int i = 20; i < 40; ++i) {
            zembrill_test::remove_at(path(numbered("to/f", i)), &release);
        }
    }
    EXPECT_EQ(open_descriptors(), before);
    EXPECT_TRUE(names_in("to").empty());
}

} // namespace
} // namespace zembrill_test
