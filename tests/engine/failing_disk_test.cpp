// SPDX-License-Identifier: Apache-2.0
// The mirror on a disk that fails: one side of the run lies on a file system
// that passes every call through to a backing folder and fails the calls a
// test names (a listing that breaks off, a read that fails or ends early, a
// write to a full disk, a close, a rename or a deletion refused), and the
// backing folders are judged afterwards. Then every call of a run fails in
// turn, on either side, and after each the copy must still be whole.
#include "core/path_text.hpp"
#include "engine/mirror.hpp"
#include "support/fault_fs.hpp"
#include "support/recorded_progress.hpp"
#include "support/temp_tree.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace zembrill_test {
namespace {

namespace fs = std::filesystem;

// A tree as its relative paths: a folder ends in "/" and holds no text.
using Tree = std::map<std::string, std::string>;

// Bytes that tell files and generations apart at every offset, so that a
// copy cut short, or made of two versions, matches neither.
std::string content(const std::string& name, char generation, std::size_t size)
{
    std::string text(size, '\0');
    unsigned seed = static_cast<unsigned char>(generation) * 131u;
    for (char c : name) {
        seed = seed * 31u + static_cast<unsigned char>(c);
    }
    for (std::size_t i = 0; i < size; ++i) {
        text[i] = static_cast<char>((seed + i * 7u + i / 4093u) & 0xFFu);
    }
    return text;
}

void write_tree(const std::string& root, const Tree& tree)
{
    std::error_code ignored;
    fs::remove_all(root, ignored);
    fs::create_directories(root);
    for (const auto& [relative, text] : tree) {
        const fs::path where = fs::path(root) / relative;
        if (relative.back() == '/') {
            fs::create_directories(where);
            continue;
        }
        fs::create_directories(where.parent_path());
        std::ofstream(where, std::ios::binary | std::ios::trunc) << text;
    }
}

std::string whole_file(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

Tree read_tree(const std::string& root)
{
    Tree tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(entry.path(), root).generic_string();
        if (entry.is_directory()) {
            tree[relative + "/"] = "";
        } else {
            tree[relative] = whole_file(entry.path());
        }
    }
    return tree;
}

bool is_temporary(const std::string& relative)
{
    const std::string name = fs::path(relative).filename().string();
    return name.rfind(".zembrill-", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".tmp";
}

std::vector<std::string> temporaries(const Tree& tree)
{
    std::vector<std::string> found;
    for (const auto& [relative, text] : tree) {
        if (is_temporary(relative)) {
            found.push_back(relative);
        }
    }
    return found;
}

std::string listing(const Tree& tree)
{
    std::string text;
    for (const auto& [relative, content] : tree) {
        text += "  " + relative + " (" + std::to_string(content.size()) + " bytes)\n";
    }
    return text;
}

// What the mirror tells that a test judges: the entries it left out.
class Told : public FileSync::MirrorProgress {
public:
    void measuring() override {}
    void transferring(const FileSync::MirrorFigures&) override {}
    void entry(const FileSync::EntryInHand&) override {}
    void figures(const FileSync::MirrorFigures&) override {}
    void left_out(const FileUtils::Failure& failure) override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        left_out_.push_back(failure);
    }

    std::vector<FileUtils::Failure> left_out() const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return left_out_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<FileUtils::Failure> left_out_;
};

enum class OnFaultFs { left, right };

// Two roots, one of them on the failing disk: there its tree is stored in
// the backing folder ("backing/left" seen as "mnt/left"), the other side's
// in a plain folder. Rules name paths as the mount sees them: "left/sub".
class FailingDiskTest : public TempTree {
protected:
    void SetUp() override
    {
        TempTree::SetUp();
        build("", {{"backing/"}, {"mnt/"}, {"work/"}, {"plain/"}});
        mount_or_skip(fs_, path("backing"), path("mnt"), path("work"));
    }

    void TearDown() override
    {
        // Unmounted first: the temporary folder holds the mount point.
        fs_.unmount();
        TempTree::TearDown();
    }

    std::string root_of(OnFaultFs side) const
    {
        const std::string name = side == OnFaultFs::left ? "left" : "right";
        return path((side == on_fault_ ? "mnt/" : "plain/") + name);
    }
    std::string store_of(OnFaultFs side) const
    {
        const std::string name = side == OnFaultFs::left ? "left" : "right";
        return path((side == on_fault_ ? "backing/" : "plain/") + name);
    }

    void lay_out(OnFaultFs on_fault, const Tree& left, const Tree& right)
    {
        on_fault_ = on_fault;
        left_ = left;
        right_ = right;
        write_tree(store_of(OnFaultFs::left), left);
        write_tree(store_of(OnFaultFs::right), right);
    }

    FileSync::MirrorResult mirror(const FileSync::MirrorOptions& given = {})
    {
        told_ = std::make_unique<Told>();
        // The trees differ in most files on purpose (every call of a run is
        // to be failed): the mass-change guard would refuse them all.
        FileSync::MirrorOptions options = given;
        options.mass_guard = false;
        return FileSync::sync_directories(root_of(OnFaultFs::left), root_of(OnFaultFs::right), *told_, options);
    }

    Tree right_now() const { return read_tree(store_of(OnFaultFs::right)); }

    // Whether a failure of the run or an entry left out names the path
    // (relative to either root; "" is the root itself).
    bool reported(const FileSync::MirrorResult& result, const std::string& relative) const
    {
        std::vector<std::string> paths;
        for (OnFaultFs side : {OnFaultFs::left, OnFaultFs::right}) {
            paths.push_back(relative.empty() ? root_of(side) : FileUtils::join_path(root_of(side), relative));
        }
        std::vector<FileUtils::Failure> failures = told_->left_out();
        failures.push_back(result.failure);
        failures.push_back(result.last_left_out);
        for (const FileUtils::Failure& failure : failures) {
            if (failure && std::find(paths.begin(), paths.end(), failure.path) != paths.end()) {
                return true;
            }
        }
        return false;
    }

    std::string told_text(const FileSync::MirrorResult& result) const
    {
        std::string text =
            "completed=" + std::to_string(result.completed) + " failure: " + failure_line(result.failure) + "\n";
        for (const FileUtils::Failure& failure : told_->left_out()) {
            text += "  left out: " + failure_line(failure) + "\n";
        }
        return text;
    }

    // What holds after any failure, whichever call failed: every right-hand
    // file is its old copy or the left's whole file, nothing the left holds
    // is gone from the right, and a run that says it completed made an
    // exact copy unless it told of something left out. Temporary files are
    // the caller's to judge. Gives each loss found, a line each.
    std::string losses(const FileSync::MirrorResult& result) const
    {
        std::string found;
        const Tree now = right_now();
        for (const auto& [relative, text] : now) {
            const auto old_copy = right_.find(relative);
            const auto source = left_.find(relative);
            const bool old_bytes = old_copy != right_.end() && old_copy->second == text;
            const bool new_bytes = source != left_.end() && source->second == text;
            if (!old_bytes && !new_bytes && !is_temporary(relative)) {
                found += relative + " (" + std::to_string(text.size()) +
                         " bytes) is neither its old copy nor the left's file\n";
            }
        }
        for (const auto& [relative, text] : right_) {
            if (left_.count(relative) != 0 && now.count(relative) == 0) {
                found += relative + " is held on the left, but went from the right\n";
            }
        }
        // Completed is a run that went to its end; one that also left
        // nothing out must have made the copy.
        const bool nothing_left_out = told_->left_out().empty() && result.files_skipped == 0 &&
                                      result.folders_skipped == 0 && result.deletions_failed == 0;
        if (result.completed && nothing_left_out && now != left_) {
            found += "the run completed and left nothing out, but the copy differs:\n" + listing(now);
        }
        return found;
    }

    // After the faults are gone, one more run makes an exact copy and leaves
    // no temporary file: nothing a failure left behind is in the way.
    std::string clean_run_losses()
    {
        fs_.clear();
        const FileSync::MirrorResult result = mirror();
        std::string found;
        if (!result.completed) {
            found += "then without faults, the run did not complete: " + told_text(result);
        }
        const Tree now = right_now();
        if (now != left_) {
            found += "then without faults, the copy differs:\n" + listing(now);
        }
        return found;
    }

    FaultFs fs_;
    std::unique_ptr<Told> told_ = std::make_unique<Told>();
    OnFaultFs on_fault_ = OnFaultFs::left;
    Tree left_;
    Tree right_;
};

std::string numbered(const char* prefix, int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "%s%02d", prefix, i);
    return name;
}

// More than 30 names at the root and below sub, so that a listing can break
// off part way; every file of the right differs in size from the left's, so
// a run that goes wrong would replace it; and the right holds extras.
Tree left_tree()
{
    Tree tree;
    for (int i = 0; i < 40; ++i) {
        tree[numbered("r", i)] = content(numbered("r", i), 'L', 8);
    }
    tree["a.txt"] = content("a.txt", 'L', 3000);
    tree["big.bin"] = content("big.bin", 'L', 2 * 1024 * 1024);
    tree["sub/"] = "";
    for (int i = 0; i < 20; ++i) {
        tree["sub/" + numbered("s", i)] = content(numbered("s", i), 'L', 100);
    }
    tree["sub/deep/"] = "";
    tree["sub/deep/x.txt"] = content("x.txt", 'L', 10);
    return tree;
}

Tree right_tree()
{
    Tree tree;
    for (int i = 0; i < 40; ++i) {
        tree[numbered("r", i)] = content(numbered("r", i), 'R', 5);
    }
    tree["a.txt"] = content("a.txt", 'R', 2000);
    tree["big.bin"] = content("big.bin", 'R', 1024 * 1024 + 7);
    tree["extra.txt"] = content("extra.txt", 'R', 40);
    tree["oldfolder/"] = "";
    tree["oldfolder/inner.txt"] = content("inner.txt", 'R', 30);
    tree["sub/"] = "";
    for (int i = 0; i < 20; ++i) {
        tree["sub/" + numbered("s", i)] = content(numbered("s", i), 'R', 50);
    }
    tree["sub/gone.txt"] = content("gone.txt", 'R', 20);
    return tree;
}

// A call that fails and what must hold afterwards, told one expectation at a time.
struct FaultCase {
    FaultCase(const char* case_name, OnFaultFs on, std::vector<std::string> lines)
        : name(case_name), side(on), rules(std::move(lines))
    {
    }
    FaultCase& untouched() { right_untouched = true; return *this; }
    FaultCase& keeps_whole(std::vector<std::string> files) { kept_whole = std::move(files); return *this; }
    FaultCase& keeps(std::vector<std::string> entries) { kept = std::move(entries); return *this; }
    FaultCase& keeps_below(std::string folder) { kept_below = std::move(folder); return *this; }
    FaultCase& names(std::string relative) { reported = std::move(relative); return *this; }
    FaultCase& completes(bool said) { completed = said; return *this; }
    FaultCase& skips_folders(std::int64_t count) { folders_skipped = count; return *this; }
    FaultCase& fails_deletions(std::int64_t count) { deletions_failed = count; return *this; }
    FaultCase& deletes(std::int64_t count) { deleted = count; return *this; }
    FaultCase& flushes() { flush_case = true; return *this; }

    const char* name;
    OnFaultFs side;
    std::vector<std::string> rules;
    bool right_untouched = false;        // nothing on the right deleted, replaced or added
    std::vector<std::string> kept_whole; // right-hand files that keep their old bytes
    std::vector<std::string> kept;       // right-hand entries that stay (any bytes the rule allows)
    std::string kept_below;              // a right-hand folder nothing below which is deleted
    std::optional<std::string> reported; // named by a failure or an entry left out ("" the root)
    std::optional<bool> completed;
    std::int64_t folders_skipped = 0;    // at least
    std::int64_t deletions_failed = 0;   // at least
    std::optional<std::int64_t> deleted;
    bool flush_case = false;             // not completed where a flush failed
};

void PrintTo(const FaultCase& fault, std::ostream* out)
{
    *out << fault.name;
}

class FaultCaseTest : public FailingDiskTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultCaseTest, LosesNothingAndSaysWhat)
{
    const FaultCase& fault = GetParam();
    lay_out(fault.side, left_tree(), right_tree());
    fs_.set(fault.rules);
    const FileSync::MirrorResult result = mirror();
    const std::string during = std::string(fault.name) + "\n" + told_text(result);

    EXPECT_EQ(losses(result), "") << during;
    const Tree now = right_now();
    EXPECT_EQ(temporaries(now), std::vector<std::string>{}) << during;
    if (fault.right_untouched) {
        EXPECT_EQ(listing(now), listing(right_)) << during;
        EXPECT_TRUE(now == right_) << during << "a right-hand file was replaced";
    }
    for (const std::string& relative : fault.kept_whole) {
        ASSERT_EQ(now.count(relative), 1u) << during << relative << " went";
        EXPECT_TRUE(now.at(relative) == right_.at(relative)) << during << relative << " is not its old copy";
    }
    for (const std::string& relative : fault.kept) {
        EXPECT_EQ(now.count(relative), 1u) << during << relative << " went";
    }
    if (!fault.kept_below.empty()) {
        for (const auto& [relative, text] : right_) {
            if (relative.rfind(fault.kept_below, 0) == 0) {
                EXPECT_EQ(now.count(relative), 1u) << during << relative << " went";
            }
        }
    }
    if (fault.reported) {
        EXPECT_TRUE(reported(result, *fault.reported)) << during << "nothing names '" << *fault.reported << "'";
    }
    if (fault.completed) {
        EXPECT_EQ(result.completed, *fault.completed) << during;
    }
    EXPECT_GE(result.folders_skipped, fault.folders_skipped) << during;
    EXPECT_GE(result.deletions_failed, fault.deletions_failed) << during;
    if (fault.deleted) {
        EXPECT_EQ(result.entries_deleted, *fault.deleted) << during << "a refused deletion was counted as done";
    }
    const bool flushed = fs_.calls_of("fsync") + fs_.calls_of("fsyncdir") > 0;
    if (fault.flush_case && flushed) {
        EXPECT_FALSE(result.completed) << during << "a flush failed, yet the run says it completed";
    }

    EXPECT_EQ(clean_run_losses(), "") << fault.name;
    if (fault.flush_case && !flushed) {
        // The mirror puts its copies on the device with syncfs, which the
        // kernel answers for a FUSE mount without asking the server: a flush
        // that fails cannot be made here.
        GTEST_SKIP() << "the run asked for no fsync; its syncfs never reaches a FUSE server";
    }
}

const OnFaultFs left = OnFaultFs::left;
const OnFaultFs right = OnFaultFs::right;

const FaultCase fault_cases[] = {
    // A root that cannot be listed whole: the run knows too little to
    // delete or replace anything, and says which folder failed.
    FaultCase("RootListingFailsAtOnce", left, {"readdir left errno=EIO"}).untouched().names("").completes(false),
    FaultCase("RootListingBreaksOffAfter30Names", left, {"readdir left errno=EIO after=30"})
        .untouched().names("").completes(false),
    // A folder below: it is left out, and nothing below its copy deleted.
    FaultCase("FolderListingFailsAtOnce", left, {"readdir left/sub errno=EIO"})
        .keeps_below("sub/").names("sub").skips_folders(1),
    FaultCase("FolderListingBreaksOffAfter10Names", left, {"readdir left/sub errno=EIO after=10"})
        .keeps_below("sub/").names("sub").skips_folders(1),
    FaultCase("FolderCannotBeOpened", left, {"opendir left/sub errno=EACCES"})
        .keeps_below("sub/").names("sub").skips_folders(1),
    // A file the system cannot tell about, open or read: its copy stays whole.
    FaultCase("QuestionAboutAFileFails", left, {"getattr left/a.txt errno=EIO"}).keeps_whole({"a.txt"}).names("a.txt"),
    FaultCase("FileCannotBeOpened", left, {"open left/a.txt errno=EACCES"}).keeps_whole({"a.txt"}).names("a.txt"),
    FaultCase("ReadFailsAfter1MiB", left, {"read left/big.bin errno=EIO after=1048576"})
        .keeps_whole({"big.bin"}).names("big.bin"),
    FaultCase("FileEndsEarly", left, {"read left/big.bin short=1572864"}).keeps_whole({"big.bin"}).names("big.bin"),
    // The copy's disk: a copy that cannot be written, closed or put in
    // place leaves the old copy whole and no temporary file.
    FaultCase("DiskFullWhileWriting", right, {"write right/** errno=ENOSPC after=65536"})
        .keeps_whole({"big.bin"}).names("big.bin"),
    FaultCase("CloseFails", right, {"release right/** errno=EIO"})
        .keeps_whole({"a.txt", "big.bin", "r00", "sub/s00"}).names("big.bin"),
    FaultCase("NoTemporaryFileCanBeMade", right, {"create right/** errno=EACCES"})
        .keeps_whole({"a.txt", "big.bin", "r00", "sub/s00"}).names("a.txt"),
    FaultCase("RenameFails", right, {"rename right/** errno=EIO"})
        .keeps_whole({"a.txt", "big.bin", "r00", "sub/s00"}).names("big.bin"),
    FaultCase("FolderCannotBeMade", right, {"mkdir right/sub/deep errno=EIO"}).names("sub/deep").skips_folders(1),
    FaultCase("FsyncFails", right, {"fsync right/** errno=EIO", "fsyncdir right/** errno=EIO"}).flushes(),
    // A deletion refused is told as failed and never counted as done.
    FaultCase("FileDeletionRefused", right, {"unlink right/** errno=EROFS"})
        .keeps({"extra.txt", "oldfolder/inner.txt", "sub/gone.txt"}).names("extra.txt").fails_deletions(1).deletes(0),
    FaultCase("FolderDeletionRefused", right, {"rmdir right/** errno=EROFS"})
        .keeps({"oldfolder/"}).names("oldfolder").fails_deletions(1).deletes(2),
};

INSTANTIATE_TEST_SUITE_P(Faults, FaultCaseTest, ::testing::ValuesIn(fault_cases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// A dry run plans what the run would do, and a run that keeps versions
// moves what it would delete: with a root listing that broke off, neither
// plans nor moves anything (both once emptied the copy's plan, or moved the
// whole copy into the versions).
TEST_F(FailingDiskTest, ABrokenOffRootListingPlansAndVersionsNothing)
{
    for (const bool dry : {true, false}) {
        lay_out(OnFaultFs::left, left_tree(), right_tree());
        fs_.set({"readdir left errno=EIO after=30"});
        std::vector<FileSync::PlannedAction> planned;
        FileSync::MirrorOptions options;
        options.dry_run = dry;
        options.on_action = [&](const FileSync::PlannedAction& action) { planned.push_back(action); };
        if (!dry) {
            options.versions.folder = FileUtils::join_path(root_of(OnFaultFs::right), ".zembrill-versions");
        }

        const FileSync::MirrorResult result = mirror(options);

        EXPECT_FALSE(result.completed) << dry;
        EXPECT_EQ(planned.size(), 0U) << dry;
        EXPECT_EQ(result.entries_versioned, 0) << dry;
        EXPECT_TRUE(right_now() == right_) << dry << ": the copy changed";
        fs_.clear();
    }
}

// A small drifted mirror: new files, replaced ones, one up to date, extras
// (a file and a folder) and a subfolder with its own of each.
Tree sweep_left()
{
    return {
        {"n1.txt", content("n1.txt", 'L', 100)},
        {"n2.bin", content("n2.bin", 'L', 300 * 1024)},
        {"same.txt", content("same.txt", 'S', 50)},
        {"rep1.txt", content("rep1.txt", 'L', 120)},
        {"rep2.bin", content("rep2.bin", 'L', 200 * 1024)},
        {"sub/", ""},
        {"sub/n3.txt", content("n3.txt", 'L', 10)},
        {"sub/rep3.txt", content("rep3.txt", 'L', 30)},
        {"sub/inner/", ""},
    };
}

Tree sweep_right()
{
    return {
        {"same.txt", content("same.txt", 'S', 50)},
        {"rep1.txt", content("rep1.txt", 'R', 60)},
        {"rep2.bin", content("rep2.bin", 'R', 100 * 1024)},
        {"extra1.txt", content("extra1.txt", 'R', 70)},
        {"extrafolder/", ""},
        {"extrafolder/e.txt", content("e.txt", 'R', 5)},
        {"sub/", ""},
        {"sub/rep3.txt", content("rep3.txt", 'R', 15)},
        {"sub/extra2.txt", content("extra2.txt", 'R', 25)},
    };
}

void PrintTo(OnFaultFs side, std::ostream* out)
{
    *out << (side == OnFaultFs::left ? "left on the failing disk" : "right on the failing disk");
}

class SweepTest : public FailingDiskTest, public ::testing::WithParamInterface<OnFaultFs> {};

// Fails the first counted call of a run, then the second, and so on until
// every call of a clean run has failed once; after each run nothing is lost,
// and a clean run then makes an exact copy with no temporary file left.
TEST_P(SweepTest, EveryCallFailsOnceAndNothingIsLost)
{
    const OnFaultFs side = GetParam();
    const auto started = std::chrono::steady_clock::now();
    lay_out(side, sweep_left(), sweep_right());
    fs_.clear();
    const FileSync::MirrorResult reference = mirror();
    ASSERT_TRUE(reference.completed) << told_text(reference);
    const std::size_t total = fs_.calls();
    ASSERT_GT(total, 0u);

    std::size_t not_completed = 0;
    std::vector<std::string> faulty; // the calls whose failure lost something, the first one told in full
    for (std::size_t n = 1; n <= total; ++n) {
        lay_out(side, sweep_left(), sweep_right());
        fs_.set({"nth " + std::to_string(n)});
        const FileSync::MirrorResult result = mirror();
        const std::vector<std::string> calls = fs_.call_lines();
        const std::string failed = n <= calls.size() ? calls[n - 1] : "(no call " + std::to_string(n) + ")";
        not_completed += result.completed ? 0 : 1;
        const std::string told = told_text(result);
        std::string lost = losses(result);
        lost += clean_run_losses(); // after: it runs the mirror again
        if (!lost.empty()) {
            faulty.push_back(faulty.empty() ? "call " + failed + " failed\n" + told + lost : failed);
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("sweep on the %s side: %zu calls failed in turn (%zu runs not completed), %.1f s\n",
                side == OnFaultFs::left ? "left" : "right", total, not_completed, seconds);
    std::string faults;
    for (const std::string& fault : faulty) {
        faults += fault + "\n";
    }
    EXPECT_TRUE(faulty.empty()) << faulty.size() << " of " << total << " failed calls lost something:\n" << faults;
}

INSTANTIATE_TEST_SUITE_P(Sides, SweepTest, ::testing::Values(OnFaultFs::left, OnFaultFs::right),
                         [](const ::testing::TestParamInfo<OnFaultFs>& info) {
                             return info.param == OnFaultFs::left ? "Left" : "Right";
                         });

} // namespace
} // namespace zembrill_test

namespace zembrill_test {
namespace {

// A copy's drive that refuses modification times: by time, every copy is
// reported (a small one copied ahead and a large one copied in place), since
// the next run would copy it again; by size, a time is no part of the copy.
TEST_F(FailingDiskTest, ARefusedTimeIsReportedWhenTheRuleComparesTimes)
{
    const Tree left = {{"small.txt", content("small.txt", 'L', 100)},
                       {"big.bin", content("big.bin", 'L', (std::size_t{3} << 20) / 2)}};
    for (const FileUtils::Compare compare : {FileUtils::Compare::size, FileUtils::Compare::time}) {
        lay_out(OnFaultFs::right, left, {});
        fs_.set({"utimens right/** errno=EPERM"});
        FileSync::MirrorOptions options;
        options.rule.compare = compare;

        const FileSync::MirrorResult result = mirror(options);

        const bool by_time = compare == FileUtils::Compare::time;
        EXPECT_TRUE(result.completed) << told_text(result);
        EXPECT_EQ(result.files_copied, 2);
        EXPECT_TRUE(right_now() == left) << "every copy is whole, time or not";
        EXPECT_EQ(result.times_not_kept, by_time ? 2 : 0) << told_text(result);
        for (const char* file : {"small.txt", "big.bin"}) {
            EXPECT_EQ(reported(result, file), by_time) << file << "\n" << told_text(result);
        }
        fs_.clear();
    }
}

} // namespace
} // namespace zembrill_test
