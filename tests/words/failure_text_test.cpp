// SPDX-License-Identifier: Apache-2.0
// The sentences of failures, made from the values the engine hands over:
// the words the window's action line and the command line share.
#include "words/failure_text.hpp"

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using FileUtils::Failure;
using FileUtils::RunErrc;

std::error_code system_error(std::errc code)
{
    return std::make_error_code(code);
}

std::string errno_text(std::errc code)
{
    return "[Errno " + std::to_string(static_cast<int>(code)) + "] " + system_error(code).message();
}

TEST(FailureText, TheSystemsErrorNamesItsPaths)
{
    EXPECT_EQ(FileUtils::describe(system_error(std::errc::permission_denied), "/data/a.txt"),
              errno_text(std::errc::permission_denied) + ": '/data/a.txt'");
    EXPECT_EQ(FileUtils::describe(system_error(std::errc::permission_denied), "/data/a.txt", "/copy/a.txt"),
              errno_text(std::errc::permission_denied) + ": '/data/a.txt' -> '/copy/a.txt'");
    EXPECT_EQ(FileUtils::describe(system_error(std::errc::permission_denied), ""),
              errno_text(std::errc::permission_denied));
}

// The two lines of an entry left out: its path, then why, in the words
// of the place where the error was met.
TEST(FailureText, AnEntryLeftOutIsNamedAboveWhy)
{
    const Failure at_source = FileUtils::failure_at("/data/a.txt", system_error(std::errc::permission_denied));
    EXPECT_EQ(FileUtils::describe(at_source),
              "Error with /data/a.txt\n" + errno_text(std::errc::permission_denied) + ": '/data/a.txt'");
    EXPECT_EQ(FileUtils::reason(at_source), errno_text(std::errc::permission_denied) + ": '/data/a.txt'");

    // Met at the copy: the entry is the source, the sentence names the copy.
    const Failure at_copy{"/data/a.txt", system_error(std::errc::permission_denied), {}, "/copy/a.txt", {}};
    EXPECT_EQ(FileUtils::describe(at_copy),
              "Error with /data/a.txt\n" + errno_text(std::errc::permission_denied) + ": '/copy/a.txt'");

    // The error of a file operation, as it was thrown.
    const FileUtils::FsError thrown(system_error(std::errc::io_error), "/data/.tmp", "/copy/a.txt");
    EXPECT_EQ(FileUtils::describe(FileUtils::failure_of("/data/a.txt", thrown)),
              "Error with /data/a.txt\n" + errno_text(std::errc::io_error) + ": '/data/.tmp' -> '/copy/a.txt'");
    EXPECT_EQ(FileUtils::describe(thrown), errno_text(std::errc::io_error) + ": '/data/.tmp' -> '/copy/a.txt'");
    EXPECT_EQ(FileUtils::describe(std::runtime_error("no more threads")), "no more threads");
}

TEST(FailureText, AFullDiskSaysSo)
{
#ifdef _WIN32
    const std::error_code full_disk(ERROR_DISK_FULL, std::system_category());
#else
    const std::error_code full_disk = system_error(std::errc::no_space_on_device);
#endif
    const Failure full = FileUtils::failure_at("/data/big.bin", full_disk);
    EXPECT_EQ(FileUtils::describe(full), "Error with /data/big.bin\nNo more disk space to copy ([Errno " +
                                             std::to_string(full_disk.value()) + "] " + full_disk.message() +
                                             ": '/data/big.bin')");
#ifndef _WIN32
    const Failure quota = FileUtils::failure_at("/data/big.bin", std::error_code(EDQUOT, std::generic_category()));
    EXPECT_EQ(FileUtils::describe(quota).rfind("Error with /data/big.bin\nNo more disk space to copy (", 0), 0U);
#endif
}

// The run's own reasons: a refusal that names its folders stands alone;
// any other follows the entry it concerns.
struct ReasonCase {
    const char* name;
    RunErrc code;
    const char* path;
    const char* other;
    const char* said;
};

void PrintTo(const ReasonCase& c, std::ostream* out) { *out << c.name; }

class RunReasons : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(RunReasons, AreSaidInTheirOwnWords)
{
    const ReasonCase& c = GetParam();
    EXPECT_EQ(FileUtils::describe(FileUtils::failure_at(c.path, c.code, c.other)), c.said);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RunReasons,
    ::testing::Values(
        ReasonCase{"CopyMissing", RunErrc::copy_missing, "/usb/Photos", "",
                   "The copy folder /usb/Photos is not there: is its drive plugged in?"},
        ReasonCase{"SameFolder", RunErrc::same_folder, "/a/Photos/", "/b/Photos/",
                   "Not mirrored: /a/Photos/ and /b/Photos/ are the same folder"},
        ReasonCase{"CopyInsideSource", RunErrc::copy_inside_source, "/a/Photos/", "/a/Photos/in/Photos/",
                   "Not mirrored: the copy /a/Photos/in/Photos/ lies inside the source /a/Photos/"},
        ReasonCase{"SourceInsideCopy", RunErrc::source_inside_copy, "/c/Photos/deep/Photos/", "/c/Photos/",
                   "Not mirrored: the source /c/Photos/deep/Photos/ lies inside the copy /c/Photos/"},
        ReasonCase{"FileOntoFolder", RunErrc::file_onto_folder, "/y/notes.txt", "/Backups",
                   "Not mirrored: the source /y/notes.txt is a file and the copy /Backups is a folder"},
        ReasonCase{"VersionsIsCopy", RunErrc::versions_is_copy, "/r/.zembrill-versions/", "",
                   "Not mirrored: /r/.zembrill-versions/ is where versions are kept"},
        ReasonCase{"VersionsNotFolder", RunErrc::versions_not_folder, "/r/file.txt", "",
                   "Not mirrored: The versions folder /r/file.txt is not a folder"},
        ReasonCase{"VersionsNamedAsRoot", RunErrc::versions_named_as_root, "/r/.", "",
                   "Not mirrored: The versions folder /r/. must be named by its own name, not as a root or \".\""},
        ReasonCase{"VersionsIsLink", RunErrc::versions_is_link, "/r/link", "",
                   "Not mirrored: The versions folder /r/link is a link: nothing is ever moved through a link"},
        ReasonCase{"VersionsOtherDrive", RunErrc::versions_other_drive, "/e/versions", "/r",
                   "Not mirrored: The versions folder /e/versions is not on the same drive as the copy /r: "
                   "versions are moved there, never copied"},
        ReasonCase{"VersionsInsideSource", RunErrc::versions_inside_source, "/l/versions", "/l",
                   "Not mirrored: the versions folder /l/versions lies inside the source /l"},
        ReasonCase{"CopyInUse", RunErrc::copy_in_use, "/r", "", "A mirror into /r is already running"},
        ReasonCase{"LinkToNothing", RunErrc::link_to_missing_folder, "/r/dangling", "",
                   "Error with /r/dangling\nIt is a link to a folder that is not there"},
        ReasonCase{"NotInListing", RunErrc::not_in_listing, "/l/late.txt", "",
                   "Error with /l/late.txt\nIt is on the source, yet the listing of its folder left it out: its "
                   "copy is kept"},
        ReasonCase{"ChangedWhileCopied", RunErrc::changed_while_copied, "/l/big.bin", "",
                   "Error with /l/big.bin\nThe file changed while it was copied: its old copy is kept"},
        ReasonCase{"NotRemoved", RunErrc::not_removed, "/r/old.txt", "",
                   "Error with /r/old.txt\nThe system said it was deleted, yet it is still there"},
        ReasonCase{"MountPoint", RunErrc::mount_point, "/r/usb", "",
                   "Error with /r/usb\nAnother file system is mounted here: it is left as it is"},
        ReasonCase{"ReachedFromSource", RunErrc::copy_reached_from_source, "/l/backup", "/copy",
                   "Error with /l/backup\nThis folder is the copy /copy reached another way: it is not copied "
                   "into itself"},
        ReasonCase{"CopyChanged", RunErrc::copy_changed, "/usb", "",
                   "Error with /usb\nThe copy folder is no longer the one this run started from (was its drive "
                   "removed?): what this run copied may not be on it"}),
    [](const ::testing::TestParamInfo<ReasonCase>& info) { return std::string(info.param.name); });

// A cause follows the failure it explains, and its own cause after it.
TEST(FailureText, CausesFollowInOrder)
{
    const Failure unreachable = FileUtils::failure_because(
        "/r/no/versions", RunErrc::versions_unusable,
        FileUtils::failure_at("/r/no", system_error(std::errc::no_such_file_or_directory)));
    EXPECT_EQ(FileUtils::describe(unreachable), "Not mirrored: The versions folder /r/no/versions cannot be reached: " +
                                                    errno_text(std::errc::no_such_file_or_directory) + ": '/r/no'");

    const Failure held = FileUtils::failure_at("/r/old/inner", system_error(std::errc::permission_denied));
    const Failure folder =
        FileUtils::failure_because("/r/old", RunErrc::version_held, held, held.path);
    const Failure kept = FileUtils::failure_because("/r/old", RunErrc::version_not_kept, folder);
    EXPECT_EQ(FileUtils::reason(kept), "It could not be moved into the versions, so it stays: The whole folder is left "
                                       "as it is, because of /r/old/inner: " +
                                           errno_text(std::errc::permission_denied) + ": '/r/old/inner'");
    EXPECT_EQ(FileUtils::describe(kept), "Error with /r/old\n" + FileUtils::reason(kept));

    const Failure old_copy = FileUtils::failure_because("/l/a.txt", RunErrc::old_copy_not_kept, held, "/r/a.txt");
    EXPECT_EQ(FileUtils::reason(old_copy), "The old copy /r/a.txt could not be kept in the versions, so it stays: " +
                                               errno_text(std::errc::permission_denied) + ": '/r/old/inner'");
}

// The refusals judged from the run's figures say the figures.
TEST(FailureText, ARunsEndingSaysTheFiguresItWasJudgedBy)
{
    constexpr std::uint64_t mib = 1024 * 1024;
    FileSync::MirrorResult room;
    room.refused = true;
    room.failure = FileUtils::failure_at("/usb", RunErrc::not_enough_space);
    room.planned_change.bytes_to_write = 5 * mib;
    room.planned_change.bytes_free = 4 * mib;
    EXPECT_EQ(FileSync::describe(room), "Not enough space on the copy drive: 5.0Mo needed, 4.0Mo free");

    FileSync::MirrorResult mass;
    mass.refused = true;
    mass.failure = FileUtils::failure_at("/usb/Photos", RunErrc::mass_change_refused);
    mass.planned_change.right_files = 8;
    mass.planned_change.files_deleted = 7;
    mass.planned_change.files_replaced = 1;
    mass.planned_change.versions = true;
    EXPECT_EQ(FileSync::describe(mass), "Not mirrored: the run would delete 7 and replace 1 of the 8 files in the copy "
                                        "/usb/Photos (they would be kept in the versions)");
    mass.planned_change.versions = false;
    mass.planned_change.max_delete = 2;
    EXPECT_EQ(FileSync::describe(mass), "Not mirrored: the run would delete 7 and replace 1 of the 8 files in the copy "
                                        "/usb/Photos, more than the limit of 2");

    FileSync::MirrorResult failed;
    failed.failure = FileUtils::failure_at("/usb", RunErrc::copy_changed);
    EXPECT_EQ(FileSync::describe(failed), FileUtils::describe(failed.failure));
}

} // namespace
