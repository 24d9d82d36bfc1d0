// SPDX-License-Identifier: Apache-2.0
#include "engine/file_copy.hpp"

#include "core/fs_error.hpp"
#include "core/path_text.hpp"
#include "core/utf8_path.hpp"
#include "support/stored_permissions.hpp"
#include "support/folder_ops.hpp"
#include "support/temp_tree.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

namespace zembrill_test {
namespace {

namespace fs = std::filesystem;

// Exercises the copy of one file and the removal of one entry on real trees under a temporary
// root, judging each by the contents and names left on disk. Copies run either directly, where an
// exception fails the test, or through copy_error, which turns an FsError into a code to compare.
// Most copy tests list the destination folder afterwards, so a forgotten temporary file shows up
// as an extra name. The removal tests build on the same helpers and add links to folders.
class FileCopyTest : public TempTree {
protected:
    // The copy's failure, or a default error when it did not fail.
    std::error_code copy_error(const std::string& source, const std::string& destination)
    {
        try {
            zembrill_test::copy_between(path(source), path(destination));
        } catch (const FileUtils::FsError& error) {
            // The error has to name the source even when the destination is at fault, as with a
            // missing folder or a refused rename. The check is non-fatal, so the caller still gets
            // the code.
            EXPECT_EQ(error.path(), path(source));
            return error.code();
        }
        return {};
    }
};

TEST_F(FileCopyTest, CopiesContentsTimesAndPermissionBitsOverTheOldFile)
{
    // The new file is the shorter one: writing 10 bytes over the old 100 without truncating would
    // leave 90 'o' behind and fail the content check.
    write_file("from/a.txt", 10, 'n');
    write_file("to/a.txt", 100, 'o');
    const fs::path source = FileUtils::to_path(path("from/a.txt"));
    // Mode 0604 gives others a right the group lacks, which common umasks do not produce on a new
    // file, so a match means the bits were carried over.
    const fs::perms bits = fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read;
    fs::permissions(source, bits);
    // At 400 days back, the time cannot be mistaken for the moment of the copy.
    const auto old_time = fs::last_write_time(source) - std::chrono::hours(24 * 400);
    fs::last_write_time(source, old_time);

    zembrill_test::copy_between(path("from/a.txt"), path("to/a.txt"));

    const fs::path copied = FileUtils::to_path(path("to/a.txt"));
    EXPECT_EQ(read_file("to/a.txt"), std::string(10, 'n'));
    EXPECT_EQ(fs::status(copied).permissions(), stored_permissions(bits));
    EXPECT_EQ(fs::last_write_time(copied), old_time);
    EXPECT_EQ(names_in("to"), std::vector<std::string>{"a.txt"});
}

// A name inside the destination's own folder, so that the final rename never
// crosses file systems, and a new one each time.
TEST_F(FileCopyTest, TemporaryNamesAreNamesOfTheDestinationFolder)
{
    const std::string first = FileSync::temporary_copy_name();
    const std::string second = FileSync::temporary_copy_name();

    // Both separators are refused, so the name is a single path component on Windows too.
    EXPECT_EQ(first.find_first_of("/\\"), std::string::npos) << first;
    EXPECT_NE(first, second);
}

TEST_F(FileCopyTest, TakenTemporaryNamesAreLeftAloneAndSkipped)
{
    write_file("from/a.txt", 10, 'n');
    write_file("to/a.txt", 3, 'o');
    // The next names the copy would take are already there (left by an
    // interrupted run, or files of the user's): they must survive untouched.
    const std::string probe = FileSync::temporary_copy_name();
    const auto dash = probe.rfind('-');
    ASSERT_NE(dash, std::string::npos) << probe;
    const auto digits = dash + 1;
    const unsigned long next = std::stoul(probe.substr(digits)) + 1;
    std::vector<std::string> taken;
    for (unsigned long serial = next; serial < next + 3; ++serial) {
        taken.push_back(probe.substr(0, digits) + std::to_string(serial) + ".tmp");
        write_file("to/" + taken.back(), 4, 'u');
    }

    zembrill_test::copy_between(path("from/a.txt"), path("to/a.txt"));

    EXPECT_EQ(read_file("to/a.txt"), std::string(10, 'n'));
    for (const std::string& name : taken) {
        EXPECT_EQ(read_file("to/" + name), std::string(4, 'u')) << name;
    }
    EXPECT_EQ(names_in("to").size(), taken.size() + 1);
}

TEST_F(FileCopyTest, VanishedSourceLeavesTheDestinationAlone)
{
    write_file("to/a.txt", 100, 'o');

    // Comparing with std::errc matches by meaning, so the same line holds for POSIX and Windows
    // codes.
    EXPECT_EQ(copy_error("from/a.txt", "to/a.txt"), std::errc::no_such_file_or_directory);

    EXPECT_EQ(read_file("to/a.txt"), std::string(100, 'o'));
    EXPECT_EQ(names_in("to"), std::vector<std::string>{"a.txt"});
}

TEST_F(FileCopyTest, MissingDestinationFolderFailsWithoutCreatingIt)
{
    write_file("from/a.txt", 10);
    build("to", {});

    EXPECT_EQ(copy_error("from/a.txt", "to/missing/a.txt"), std::errc::no_such_file_or_directory);

    EXPECT_TRUE(names_in("to").empty());
}

// The copy is complete but cannot take the destination's place (a folder
// holds that name): the folder stays as it was and no temporary file is left.
TEST_F(FileCopyTest, FailedFinalRenameLeavesNoTemporaryFile)
{
    write_file("from/a.txt", 10, 'n');
    write_file("to/a.txt/inner.txt", 3, 'o');

    EXPECT_NE(copy_error("from/a.txt", "to/a.txt"), std::error_code());

    EXPECT_EQ(names_in("to"), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(names_in("to/a.txt"), std::vector<std::string>{"inner.txt"});
    EXPECT_EQ(read_file("to/a.txt/inner.txt"), "ooo");
}

#ifndef _WIN32
// A write cut short part way (here by a file-size limit, as a full disk
// would): the old destination survives whole and no temporary file is left.
TEST_F(FileCopyTest, CopyCutShortKeepsTheOldDestination)
{
    write_file("from/big.bin", 256 * 1024, 'n');
    write_file("to/big.bin", 100, 'o');
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = 16 * 1024;
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);

    const std::error_code error = copy_error("from/big.bin", "to/big.bin");

    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(error, std::errc::file_too_large);
    EXPECT_EQ(read_file("to/big.bin"), std::string(100, 'o'));
    EXPECT_EQ(names_in("to"), std::vector<std::string>{"big.bin"});
}

// A source that changes while it is copied (a log rewritten in place, a
// document saved by truncation) must never leave its old copy replaced by a
// mixture: the copy fails, the old copy stays whole, nothing is left behind.
struct ChangeWhileCopied {
    const char* name;
    bool sparse;                   // the source has a hole, so its data is copied range by range
    void (*change)(const std::string& source);

    friend void PrintTo(const ChangeWhileCopied& change, std::ostream* out) { *out << change.name; }
};

class SourceChangedTest : public FileCopyTest, public ::testing::WithParamInterface<ChangeWhileCopied> {};

TEST_P(SourceChangedTest, TheOldCopyStaysWhole)
{
    const std::uint64_t size = 3 * FileSync::copy_stretch;
    if (GetParam().sparse) {
        write_file("from/big.bin", FileSync::copy_stretch, 'n');
        fs::resize_file(FileUtils::to_path(path("from/big.bin")), size); // a hole up to the end
    } else {
        write_file("from/big.bin", size, 'n');
    }
    write_file("to/big.bin", 100, 'o');
    // An hour old: a change made within the clock's tick still moves its time.
    const fs::path source = FileUtils::to_path(path("from/big.bin"));
    fs::last_write_time(source, fs::last_write_time(source) - std::chrono::hours(1));
    bool changed = false;
    FileSync::CopyWatch watch;
    watch.progress = [&](std::uint64_t) {
        if (!changed) {
            changed = true;
            GetParam().change(path("from/big.bin"));
        }
    };

    std::error_code error;
    try {
        zembrill_test::copy_between(path("from/big.bin"), path("to/big.bin"), nullptr, &watch);
    } catch (const FileUtils::FsError& failure) {
        error = failure.code();
    }

    ASSERT_TRUE(changed);
    EXPECT_EQ(error, FileUtils::RunErrc::changed_while_copied);
    EXPECT_EQ(read_file("to/big.bin"), std::string(100, 'o'));
    EXPECT_EQ(names_in("to"), std::vector<std::string>{"big.bin"});
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SourceChangedTest,
    ::testing::Values(
        ChangeWhileCopied{"TruncatedAndRewritten", false,
                          [](const std::string& source) {
                              fs::resize_file(FileUtils::to_path(source), 0);
                              fs::resize_file(FileUtils::to_path(source), 2 << 20);
                          }},
        ChangeWhileCopied{"SparseTruncated", true,
                          [](const std::string& source) {
                              fs::resize_file(FileUtils::to_path(source), FileSync::copy_stretch / 2);
                          }},
        ChangeWhileCopied{"Grown", false,
                          [](const std::string& source) {
                              std::FILE* file = std::fopen(source.c_str(), "ab");
                              std::fputs("more", file);
                              std::fclose(file);
                          }},
        ChangeWhileCopied{"WrittenAtTheSameSize", false,
                          [](const std::string& source) {
                              std::FILE* file = std::fopen(source.c_str(), "r+b");
                              std::fputs("edit", file);
                              std::fclose(file);
                          }}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

class RemoveEntryTest : public FileCopyTest {
protected:
    // Reports refusal as false instead of throwing, so a test can skip itself where creating links
    // needs a privilege.
    bool link_folder(const std::string& target, const std::string& relative)
    {
        std::error_code error;
        fs::create_directory_symlink(FileUtils::to_path(path(target)), FileUtils::to_path(path(relative)), error);
        return !error;
    }
};

TEST_F(RemoveEntryTest, DeletesALinkToAFolderAsTheLink)
{
    build("outside", {{"kept.txt", 3}});
    build("tree", {});
    if (!link_folder("outside", "tree/link")) {
        GTEST_SKIP() << "symbolic links not allowed here";
    }

    zembrill_test::remove_at(path("tree/link"));

    EXPECT_TRUE(names_in("tree").empty());
    EXPECT_EQ(names_in("outside"), std::vector<std::string>{"kept.txt"});
}

TEST_F(RemoveEntryTest, DeletesAFolderWithoutEnteringTheLinksInIt)
{
    build("outside", {{"kept.txt", 3}, {"deep/kept.txt", 3}});
    build("tree", {{"old/a.txt", 1}, {"old/sub/b.txt", 2}});
    // The link sits two levels down, where only a recursive removal meets it.
    if (!link_folder("outside", "tree/old/sub/link")) {
        GTEST_SKIP() << "symbolic links not allowed here";
    }

    zembrill_test::remove_at(path("tree/old"));

    EXPECT_TRUE(names_in("tree").empty());
    EXPECT_EQ(names_in("outside"), (std::vector<std::string>{"deep", "kept.txt"}));
    // The listing above shows top-level names only; a removal that went through the link could
    // have emptied this folder first.
    EXPECT_EQ(names_in("outside/deep"), std::vector<std::string>{"kept.txt"});
}

TEST_F(RemoveEntryTest, MissingEntryThrowsWithItsPath)
{
    try {
        zembrill_test::remove_at(path("nothing"));
        // Reached only when the removal returns normally, which would otherwise let the test pass
        // without checking anything.
        ADD_FAILURE() << "no failure reported";
    } catch (const FileUtils::FsError& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
        EXPECT_EQ(error.path(), path("nothing"));
    }
}

} // namespace
} // namespace zembrill_test
