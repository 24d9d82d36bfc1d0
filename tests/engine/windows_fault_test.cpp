// SPDX-License-Identifier: Apache-2.0
// A failing disk as the Windows build sees it: what the program can see of
// a failure it judges as the Linux build does. Run under Wine, some of the
// faults come from the Linux side (an immutable file the kernel refuses to
// delete).
//
// What Wine 8 hides from the program:
// - a listing that fails, at once or after K names: Wine reads the folder
//   whole at the first call, stops at readdir's error as at the folder's end
//   and adds "." and ".." itself; the program gets a shorter listing and no
//   error, so the folder is never reported as not listed. Its names are
//   kept by the question asked before each deletion (the failing disk's
//   cases below);
// - a question that fails (stat with EIO): Wine leaves the name out of the
//   listing without an error; asked for by name, it tells;
// - a failed close: Wine drops close's error (a failing flush still tells).
#ifdef _WIN32

#include "core/folder.hpp"
#include "core/fs_error.hpp"
#include "core/path_text.hpp"
#include "core/utf8_path.hpp"
#include "engine/file_copy.hpp"
#include "engine/mirror.hpp"
#include "support/folder_ops.hpp"
#include "support/recorded_progress.hpp"
#include "support/temp_tree.hpp"
#include "support/wine_host.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

namespace zembrill_test {
namespace {

std::wstring wide(const std::string& path)
{
    return FileUtils::to_path(path).wstring();
}

// A second handle on the source, as another program would hold it.
class OtherWriter {
public:
    explicit OtherWriter(const std::string& path)
        : handle_(::CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr))
    {
    }
    ~OtherWriter() { ::CloseHandle(handle_); }
    OtherWriter(const OtherWriter&) = delete;
    OtherWriter& operator=(const OtherWriter&) = delete;

    bool truncate(std::int64_t size) const
    {
        LARGE_INTEGER at{};
        at.QuadPart = size;
        return ::SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN) && ::SetEndOfFile(handle_);
    }
    bool write_at(std::int64_t offset, const std::string& bytes) const
    {
        LARGE_INTEGER at{};
        at.QuadPart = offset;
        DWORD put = 0;
        return ::SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN) &&
               ::WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
               put == bytes.size();
    }

private:
    HANDLE handle_;
};

// An old time, so that any write to the file moves its last-write time
// whatever the clock's step.
void set_old_times(const std::string& path)
{
    const std::uint64_t when = 132223104000000000ULL; // 2020-01-01
    const FILETIME old{static_cast<DWORD>(when), static_cast<DWORD>(when >> 32)};
    const HANDLE handle = ::CreateFileW(wide(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(::SetFileTime(handle, nullptr, &old, &old));
    ::CloseHandle(handle);
}

FileUtils::Folder open_folder(const std::string& path)
{
    std::error_code error;
    FileUtils::Folder folder = FileUtils::Folder::open(path, true, error);
    EXPECT_FALSE(error) << error.message();
    return folder;
}

// What another program does to the source while it is copied, after the
// first stretch.
struct SourceChange {
    const char* name;
    std::function<bool(const OtherWriter&)> change;

    friend void PrintTo(const SourceChange& change, std::ostream* out) { *out << change.name; }
};

constexpr std::int64_t source_size = 6 << 20; // two stretches

const SourceChange source_changes[] = {
    {"EndsInsideTheSecondStretch", [](const OtherWriter& other) { return other.truncate(5 << 20); }},
    {"EndsAtTheFirstStretch", [](const OtherWriter& other) { return other.truncate(4 << 20); }},
    {"GoesOnPastItsSize", [](const OtherWriter& other) { return other.write_at(source_size, "more"); }},
    {"RewrittenInPlace", [](const OtherWriter& other) { return other.write_at(0, "zz"); }},
};

class ChangedWhileCopied : public TempTree, public ::testing::WithParamInterface<SourceChange> {};

// A source that is not the file measured when its copy began is never
// placed: the old copy stays whole and no temporary file is left.
TEST_P(ChangedWhileCopied, FailsTheCopyAndKeepsTheOldOne)
{
    write_file("left/a.bin", source_size, 'n');
    write_file("right/a.bin", 3, 'o');
    set_old_times(path("left/a.bin"));
    const FileUtils::Folder from = open_folder(path("left"));
    const FileUtils::Folder to = open_folder(path("right"));
    const OtherWriter other(path("left/a.bin"));
    bool changed = false;
    FileSync::CopyWatch watch;
    watch.progress = [&](std::uint64_t) {
        if (!changed) {
            changed = true;
            ASSERT_TRUE(GetParam().change(other));
        }
    };

    try {
        FileSync::copy_file_into(from, "a.bin", to, "a.bin", path("left/a.bin"), path("right/a.bin"), nullptr,
                                 &watch);
        FAIL() << "copied";
    } catch (const FileUtils::FsError& error) {
        EXPECT_EQ(error.code(), FileUtils::make_error_code(FileUtils::RunErrc::changed_while_copied)) << error.what();
        EXPECT_EQ(error.path(), path("left/a.bin"));
    }
    EXPECT_TRUE(changed);
    EXPECT_EQ(read_file("right/a.bin"), "ooo");
    EXPECT_EQ(names_in("right"), std::vector<std::string>{"a.bin"});
}

INSTANTIATE_TEST_SUITE_P(Source, ChangedWhileCopied, ::testing::ValuesIn(source_changes),
                         [](const auto& info) { return std::string(info.param.name); });

// What the next temporary name of a copy holds between ".zembrill-" and
// ".tmp" (the process's token, a dash, and a serial number).
std::string next_temporary_id()
{
    const std::string name = FileSync::temporary_copy_name();
    const std::size_t dash = name.rfind('-');
    const std::string token = name.substr(std::string(".zembrill-").size(), dash - std::string(".zembrill-").size());
    const unsigned long serial = std::stoul(name.substr(dash + 1));
    return token + "-" + std::to_string(serial + 1);
}

struct TemporaryLookalike {
    const char* name;
    const char* pattern; // the target's name, N what the next temporary name holds
    bool watched;        // copied in stretches (the mirror's way) or by the system's copy

    friend void PrintTo(const TemporaryLookalike& lookalike, std::ostream* out) { *out << lookalike.pattern; }
};

const TemporaryLookalike temporary_lookalikes[] = {
    {"InStretches", ".zembrill-N.tmp", true},
    {"OtherCaseInStretches", ".ZEMBRILL-N.TMP", true},
    {"OtherCaseBySystem", ".Zembrill-N.Tmp", false},
};

class NamedLikeATemporary : public TempTree, public ::testing::WithParamInterface<TemporaryLookalike> {};

// A left file named like the temporary file its copy would take: the copy
// takes another name, and a new file (which never replaces anything) goes
// in place instead of colliding with itself.
TEST_P(NamedLikeATemporary, IsCopiedLikeAnyOther)
{
    write_file("left/a.txt", 5, 'n');
    build("right", {});
    const FileUtils::Folder from = open_folder(path("left"));
    const FileUtils::Folder to = open_folder(path("right"));
    std::string target = GetParam().pattern;
    target.replace(target.find('N'), 1, next_temporary_id());
    const FileSync::CopyWatch watch;

    FileSync::copy_file_into(from, "a.txt", to, target, path("left/a.txt"), path("right/" + target), nullptr,
                             GetParam().watched ? &watch : nullptr, nullptr, FileSync::Placement::new_only);

    EXPECT_EQ(read_file("right/" + target), "nnnnn");
    EXPECT_EQ(names_in("right"), std::vector<std::string>{target});
}

INSTANTIATE_TEST_SUITE_P(Copy, NamedLikeATemporary, ::testing::ValuesIn(temporary_lookalikes),
                         [](const auto& info) { return std::string(info.param.name); });

// Only "not found" is an absence: a question the system refuses (here a
// name it cannot take) is an error, and an absent left entry would have its
// copy deleted.
TEST(WindowsQuestion, ThatFailsIsAnErrorNeverAnAbsence)
{
    std::error_code error;
    const FileUtils::Folder folder = FileUtils::Folder::open(FileUtils::to_utf8(std::filesystem::temp_directory_path()),
                                                             true, error);
    ASSERT_TRUE(folder) << error.message();

    const FileUtils::EntryStat refused = folder.stat("a?b", false);
    EXPECT_FALSE(refused.absent());
    EXPECT_TRUE(refused.error);

    const FileUtils::EntryStat missing = folder.stat("zembrill-no-such-entry", false);
    EXPECT_TRUE(missing.absent()) << missing.error.message();
}

// Wine deletes a file when the handle it opened for the deletion closes,
// and drops the error of that unlink: the call says yes whatever the
// drive said. The Linux immutable flag makes the kernel refuse, as a
// read-only or failing copy drive does.
class RefusedDeletion : public TempTree {
protected:
    void SetUp() override
    {
        TempTree::SetUp();
        if (!under_wine()) {
            GTEST_SKIP() << "skipped: needs Wine (the Linux side refuses the deletion)";
        }
    }
    void TearDown() override
    {
        for (const std::string& held : immutable_) {
            set_immutable(held, false);
        }
        TempTree::TearDown();
    }

    // False when this file system takes no immutable flag: the test skips.
    bool make_immutable(const std::string& relative)
    {
        if (!set_immutable(path(relative), true)) {
            return false;
        }
        immutable_.push_back(path(relative));
        return true;
    }

    std::vector<std::string> immutable_;
};

TEST_F(RefusedDeletion, IsAFailedDeletionNeverOneDone)
{
    build("left", {{"Item/kept.txt", 1}});
    build("right", {{"Item/kept.txt", 1}, {"Item/old.txt", 2}, {"Item/gone/inner.txt", 3}});
    if (!make_immutable("right/Item/old.txt") || !make_immutable("right/Item/gone")) {
        GTEST_SKIP() << "skipped: the file system takes no immutable flag";
    }
    RecordedProgress progress;

    const FileSync::MirrorResult result =
        FileSync::sync_directories(path("left") + "\\Item/", path("right") + "\\Item/", progress);

    EXPECT_EQ(result.entries_deleted, 0);
    EXPECT_EQ(result.deletions_failed, 2) << fact_text(progress);
    EXPECT_EQ(names_in("right/Item"), (std::vector<std::string>{"gone", "kept.txt", "old.txt"}));
    EXPECT_EQ(names_in("right/Item/gone"), std::vector<std::string>{"inner.txt"});
    bool told = false;
    for (const FileUtils::Failure& failure : progress.left_out()) {
        told = told || failure.error == FileUtils::RunErrc::not_removed;
    }
    EXPECT_TRUE(told) << fact_text(progress);
    EXPECT_TRUE(progress.deleted().empty()) << "never told as deleted";
}

TEST_F(RefusedDeletion, IsReportedByTheRemoval)
{
    write_file("right/old.txt", 2);
    if (!make_immutable("right/old.txt")) {
        GTEST_SKIP() << "skipped: the file system takes no immutable flag";
    }
    try {
        remove_at(path("right/old.txt"));
        FAIL() << "said deleted";
    } catch (const FileUtils::FsError& error) {
        EXPECT_EQ(error.code(), FileUtils::make_error_code(FileUtils::RunErrc::not_removed));
    }
    EXPECT_EQ(names_in("right"), std::vector<std::string>{"old.txt"});
}

// The failing disk of the test set-up, mounted on the Linux side before
// the Windows tests start and seen here under Z:. ZEMBRILL_FAULT_FS names,
// as Linux paths, "MOUNT;BACKING;CONTROL[;CALL LOG]": the mount, the folder it passes
// through to, and the file of rules (one a line, paths from the mount's
// root: "readdir PATH errno=EIO after=40", "getattr PATH errno=EIO",
// "read PATH short=N", "unlink PATH errno=EROFS", "fsync PATH errno=EIO").
class FaultFsMirror : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* named = std::getenv("ZEMBRILL_FAULT_FS");
        const std::string text = named != nullptr ? named : "";
        const std::size_t first = text.find(';');
        const std::size_t second = first == std::string::npos ? first : text.find(';', first + 1);
        if (second == std::string::npos) {
            GTEST_SKIP() << "skipped: no FUSE";
        }
        static unsigned serial = 0;
        folder_ = "zembrill-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(serial++);
        mount_ = windows_path(text.substr(0, first)) + "\\" + folder_;
        backing_ = windows_path(text.substr(first + 1, second - first - 1)) + "\\" + folder_;
        const std::size_t third = text.find(';', second + 1); // the call log may follow
        control_ = windows_path(text.substr(second + 1, third == std::string::npos ? third : third - second - 1));
        std::filesystem::create_directories(FileUtils::to_path(backing_));
    }
    void TearDown() override
    {
        if (!control_.empty()) {
            set_rules({});
            std::error_code ignored;
            std::filesystem::remove_all(FileUtils::to_path(backing_), ignored);
        }
    }

    static std::string windows_path(std::string host)
    {
        for (char& c : host) {
            c = c == '/' ? '\\' : c;
        }
        return "Z:" + host;
    }

    // The rules from the next call on; PATH in them is below this test's folder.
    void set_rules(const std::vector<std::string>& rules) const
    {
        std::string text;
        for (const std::string& rule : rules) {
            const std::size_t space = rule.find(' ');
            text += rule.substr(0, space + 1) + folder_ + "/" + rule.substr(space + 1) + "\n";
        }
        const std::string written = control_ + ".next";
        std::ofstream(FileUtils::to_path(written), std::ios::binary) << text;
        ASSERT_TRUE(::MoveFileExW(wide(written).c_str(), wide(control_).c_str(), MOVEFILE_REPLACE_EXISTING));
    }

    void build(const std::string& relative, const std::vector<Entry>& entries) const
    {
        for (const Entry& entry : entries) {
            const std::filesystem::path at = FileUtils::to_path(backing(relative + "/" + entry.path));
            if (entry.path.back() == '/') {
                std::filesystem::create_directories(at);
                continue;
            }
            std::filesystem::create_directories(at.parent_path());
            std::ofstream(at, std::ios::binary) << std::string(entry.size, 'x');
        }
    }

    // A path below this test's folder, in the backing folder or through the mount.
    std::string backing(const std::string& relative) const { return joined(backing_, relative); }
    std::string mounted(const std::string& relative) const { return joined(mount_, relative); }
    static std::string joined(const std::string& base, std::string relative)
    {
        for (char& c : relative) {
            c = c == '/' ? '\\' : c;
        }
        return base + "\\" + relative;
    }

    std::vector<std::string> names_in(const std::string& relative) const
    {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(FileUtils::to_path(backing(relative)), error)) {
            names.push_back(FileUtils::to_utf8(entry.path().filename()));
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::uint64_t size_of(const std::string& relative) const
    {
        std::error_code error;
        return std::filesystem::file_size(FileUtils::to_path(backing(relative)), error);
    }

    FileSync::MirrorResult mirror(const std::string& left, const std::string& right)
    {
        // A listing cut short looks like most of the copy gone: the
        // mass-change guard would refuse the run before the cases show.
        FileSync::MirrorOptions options;
        options.mass_guard = false;
        return FileSync::sync_directories(left + "\\Item/", right + "\\Item/", progress_, options);
    }

    std::string folder_;
    std::string mount_;
    std::string backing_;
    std::string control_;
    RecordedProgress progress_;
};

TEST_F(FaultFsMirror, ADeletionTheDriveRefusesIsAFailedDeletion)
{
    build("left", {{"Item/kept.txt", 1}});
    build("right", {{"Item/kept.txt", 1}, {"Item/extra.txt", 7}});
    set_rules({"unlink right/Item/extra.txt errno=EROFS"});

    const FileSync::MirrorResult result = mirror(backing("left"), mounted("right"));

    EXPECT_EQ(result.entries_deleted, 0);
    EXPECT_EQ(result.deletions_failed, 1) << fact_text(progress_);
    EXPECT_EQ(names_in("right/Item"), (std::vector<std::string>{"extra.txt", "kept.txt"}));
}

// The source reads shorter than the size it tells: the copy fails and the
// old one stays whole.
TEST_F(FaultFsMirror, AShortReadFailsTheCopy)
{
    build("left", {{"Item/big.bin", 3000000}});
    build("right", {{"Item/big.bin", 100}});
    set_rules({"read left/Item/big.bin short=1000000"});

    const FileSync::MirrorResult result = mirror(mounted("left"), backing("right"));

    EXPECT_EQ(result.files_skipped, 1) << fact_text(progress_);
    bool told = false;
    for (const FileUtils::Failure& failure : progress_.left_out()) {
        told = told || failure.error == FileUtils::RunErrc::changed_while_copied;
    }
    EXPECT_TRUE(told) << fact_text(progress_);
    EXPECT_EQ(size_of("right/Item/big.bin"), 100U);
    EXPECT_EQ(names_in("right/Item"), std::vector<std::string>{"big.bin"});
}

// The system's own copy (no watch) reads what it reads: it is judged after
// it, by its size and the source's answer on the handle held meanwhile.
TEST_F(FaultFsMirror, AShortReadFailsTheSystemsCopy)
{
    build("left", {{"big.bin", 3000000}});
    build("right", {{"big.bin", 100}});
    set_rules({"read left/big.bin short=1000000"});

    try {
        copy_between(mounted("left/big.bin"), backing("right/big.bin"));
        FAIL() << "copied";
    } catch (const FileUtils::FsError& error) {
        EXPECT_EQ(error.code(), FileUtils::make_error_code(FileUtils::RunErrc::changed_while_copied)) << error.what();
    }
    EXPECT_EQ(size_of("right/big.bin"), 100U);
    EXPECT_EQ(names_in("right"), std::vector<std::string>{"big.bin"});
}

// A replacement's flush fails: that copy fails, the old one whole, nothing
// left behind.
TEST_F(FaultFsMirror, AFailedFlushFailsTheReplacementAndTheRun)
{
    build("left", {{"Item/big.bin", 3000000}});
    build("right", {{"Item/big.bin", 100}});
    set_rules({"fsync right/Item/* errno=EIO"});

    const FileSync::MirrorResult result = mirror(backing("left"), mounted("right"));

    EXPECT_EQ(result.files_skipped, 1) << fact_text(progress_);
    // What was written may not be on the device: the run is not done.
    EXPECT_FALSE(result.completed);
    EXPECT_EQ(size_of("right/Item/big.bin"), 100U);
    EXPECT_EQ(names_in("right/Item"), std::vector<std::string>{"big.bin"});
}

// Wine hides both of these from the listing: it ends a listing at
// readdir's error as at the folder's end, and leaves out a name whose stat
// fails. Before an extra is deleted the left is asked for its name once
// more: there Wine tells (the name is there, or its question fails), and
// the copy stays.
TEST_F(FaultFsMirror, AListingThatBreaksOffDeletesNothingBelowIt)
{
    std::vector<Entry> files;
    for (int i = 0; i < 120; ++i) {
        files.push_back({"Item/sub/f" + std::to_string(i) + ".txt", 2});
    }
    build("left", files);
    build("right", files);
    set_rules({"readdir left/Item/sub errno=EIO after=40"});

    const FileSync::MirrorResult result = mirror(mounted("left"), backing("right"));

    EXPECT_EQ(result.entries_deleted, 0);
    EXPECT_EQ(names_in("right/Item/sub").size(), files.size());
    // Where the system tells the program, the folder is not listed; under
    // Wine each name the listing left out is reported.
    EXPECT_TRUE(result.folders_skipped == 1 || result.files_skipped == 80)
        << result.folders_skipped << " " << result.files_skipped << "\n"
        << fact_text(progress_);
}

TEST_F(FaultFsMirror, AQuestionThatFailsKeepsTheCopy)
{
    build("left", {{"Item/report.odt", 6}, {"Item/kept.txt", 1}, {"Item/sub/a.txt", 1}});
    build("right", {{"Item/report.odt", 6}, {"Item/kept.txt", 1}, {"Item/sub/a.txt", 1}});
    set_rules({"getattr left/Item/report.odt errno=EIO", "getattr left/Item/sub errno=EIO"});

    const FileSync::MirrorResult result = mirror(mounted("left"), backing("right"));

    EXPECT_EQ(result.entries_deleted, 0);
    EXPECT_EQ(names_in("right/Item"), (std::vector<std::string>{"kept.txt", "report.odt", "sub"})) << fact_text(progress_);
    EXPECT_EQ(names_in("right/Item/sub"), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(result.files_skipped + result.folders_skipped, 2) << fact_text(progress_);
}

} // namespace
} // namespace zembrill_test

#endif
