// SPDX-License-Identifier: Apache-2.0
// The right side is read while the left is listed: what the copy pass then
// decides from must be the folder it writes to, and a mirror without the
// reader's thread must end the same.
#include "core/utf8_path.hpp"
#include "engine/file_copy.hpp"
#include "engine/mirror.hpp"
#include "engine/right_facts.hpp"
#include "support/temp_tree.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace zembrill_test {
namespace {

namespace fs = std::filesystem;

// Hears nothing but the start of the transfer, where a test acts: the right
// side has been read, the copy pass has not begun.
class TransferHook : public FileSync::MirrorProgress {
public:
    std::function<void()> at_transfer;

    void measuring() override {}
    void transferring(const FileSync::MirrorFigures&) override
    {
        if (at_transfer) {
            at_transfer();
        }
    }
    void entry(const FileSync::EntryInHand&) override {}
    void figures(const FileSync::MirrorFigures&) override {}
    void left_out(const FileUtils::Failure&) override {}
};

class ReadAheadTest : public TempTree {
protected:
    // Every entry below `relative` with its size (-1 for a folder).
    std::map<std::string, std::int64_t> sizes(const std::string& relative) const
    {
        std::map<std::string, std::int64_t> entries;
        const fs::path root = FileUtils::to_path(path(relative));
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
            std::string name = FileUtils::to_utf8(entry.path().lexically_relative(root));
            std::replace(name.begin(), name.end(), '\\', '/');
            entries[name] = entry.is_directory() ? -1 : static_cast<std::int64_t>(entry.file_size());
        }
        return entries;
    }

    FileSync::MirrorResult mirror(FileSync::MirrorProgress& progress, const FileSync::MirrorOptions& options)
    {
        return FileSync::sync_directories(path("left"), path("right"), progress, options);
    }

    // The right root named by the user, as the command line's RIGHT.
    FileSync::MirrorResult mirror(FileSync::MirrorProgress& progress)
    {
        FileSync::MirrorOptions options;
        options.follow_right_item = true;
        return mirror(progress, options);
    }

    // Once the right side has been read, the folder `relative` is moved
    // aside and the folder `other` takes its place.
    void swap_at_transfer(TransferHook& progress, const std::string& relative, const std::string& other) const
    {
        progress.at_transfer = [this, relative, other] {
            fs::rename(FileUtils::to_path(path(relative)), FileUtils::to_path(path("moved")));
            fs::rename(FileUtils::to_path(path(other)), FileUtils::to_path(path(relative)));
        };
    }
};

// A right folder swapped for another between the reading and the copy pass
// (a drive's folder replaced, a rename): the copy pass decides from the
// folder it writes to, never from what the other one held.
TEST_F(ReadAheadTest, AFolderSwappedAfterItWasReadIsReadAgain)
{
    build("left", {{"sub/a.txt", 1}, {"sub/b.txt", 2}, {"sub/deep/c.txt", 3}});
    build("right", {{"sub/a.txt", 1}, {"sub/b.txt", 2}, {"sub/old.txt", 3}, {"sub/deep/c.txt", 3}});
    build("other", {{"a.txt", 5}, {"b.txt", 2}, {"stray.txt", 4}, {"deep/c.txt", 9}});
    TransferHook progress;
    swap_at_transfer(progress, "right/sub", "other");

    const FileSync::MirrorResult result = mirror(progress);

    EXPECT_TRUE(result.completed);
    // a.txt and deep/c.txt differed in the folder written to (deep was
    // level in the folder read); stray.txt is its extra.
    EXPECT_EQ(sizes("right"), (std::map<std::string, std::int64_t>{{"sub", -1},
                                                                    {"sub/a.txt", 1},
                                                                    {"sub/b.txt", 2},
                                                                    {"sub/deep", -1},
                                                                    {"sub/deep/c.txt", 3}}));
    EXPECT_EQ(result.files_copied, 2);
    EXPECT_EQ(result.entries_deleted, 1);
}

// A folder read level with its left one (nothing to write there) swapped
// for another before the copy pass reaches it: it is read again, and what
// the other one lacks is copied, never told up to date from the first.
TEST_F(ReadAheadTest, ALevelFolderSwappedAfterItWasReadIsReadAgain)
{
    build("left", {{"new.txt", 4}, {"sub/a.txt", 1}, {"sub/deep/c.txt", 3}});
    build("right", {{"sub/a.txt", 1}, {"sub/deep/c.txt", 3}});
    build("other", {{"a.txt", 5}, {"stray.txt", 4}, {"deep/c.txt", 9}});
    TransferHook progress;
    swap_at_transfer(progress, "right/sub", "other");

    const FileSync::MirrorResult result = mirror(progress);

    EXPECT_TRUE(result.completed);
    EXPECT_EQ(sizes("right"), sizes("left"));
    EXPECT_EQ(result.files_copied, 3); // new.txt, sub/a.txt, sub/deep/c.txt
    EXPECT_EQ(result.files_up_to_date, 0);
    EXPECT_EQ(result.entries_deleted, 1);
}

// A file the left has and the right lacked when it was read, put on the
// right by somebody else before its copy is in place: that file is not
// replaced unseen (it is no older copy the run knew of); the run says so,
// and the next run replaces it as any older copy.
TEST_F(ReadAheadTest, AFileThatAppearedAfterTheReadingIsNotReplacedUnseen)
{
    build("left", {{"a.txt", 1}, {"new.txt", 4}});
    build("right", {{"a.txt", 1}});
    TransferHook progress;
    progress.at_transfer = [this] { write_file("right/new.txt", 2, 'o'); };

    const FileSync::MirrorResult first = mirror(progress);

    EXPECT_EQ(read_file("right/new.txt"), "oo");
    EXPECT_EQ(first.files_skipped, 1);
    EXPECT_EQ(first.files_copied, 0);
    EXPECT_TRUE(first.last_left_out.error == std::errc::file_exists) << first.last_left_out.error.message();

    progress.at_transfer = nullptr;
    const FileSync::MirrorResult second = mirror(progress);

    EXPECT_EQ(sizes("right"), sizes("left"));
    EXPECT_EQ(second.files_copied, 1);
    EXPECT_EQ(second.files_skipped, 0);
}

// Reading a right folder asks nothing about a left name its listing lacks,
// unless the listing holds it under another case (a drive that ignores case
// finds it so) or the name is not plain ASCII (such a drive may fold more
// letters than A to Z): on a fresh or drifted copy most missing names cost
// no question.
TEST_F(ReadAheadTest, ANameTheListingLacksCostsNoQuestion)
{
    build("right", {{"a.txt", 1}, {"B.TXT", 2}});
    std::error_code error;
    const FileUtils::Folder right = FileUtils::Folder::open(path("right"), false, error);
    ASSERT_TRUE(right) << error.message();
    // The questions a left folder of these file names costs, and its facts.
    const auto read = [&](const std::vector<std::string>& names, FileSync::RightFacts& facts) {
        FileSync::LeftFolder node;
        node.listed = true;
        for (const std::string& name : names) {
            node.files.push_back(FileSync::LeftEntry{name, 1, FileUtils::EntryKind::file});
        }
        const std::uint64_t before = FileUtils::entry_questions_on_this_thread();
        facts = FileSync::read_right_folder(node, right, {});
        return FileUtils::entry_questions_on_this_thread() - before;
    };
    const std::string accented = "\xc3\xa9t\xc3\xa9.txt";
    FileSync::RightFacts facts;
    const std::uint64_t base = read({"a.txt", "b.txt"}, facts);
    FileSync::LeftEntry one_byte;
    one_byte.kind = FileUtils::EntryKind::file;
    one_byte.size = 1;

    EXPECT_EQ(read({"a.txt", "b.txt", "c.txt", "d.txt"}, facts), base); // c.txt and d.txt cost nothing
    EXPECT_EQ(facts.file_at(2, one_byte).kind, FileUtils::EntryKind::missing);
    EXPECT_FALSE(facts.file_at(2, one_byte).error);
    EXPECT_EQ(read({"a.txt", "b.txt", accented}, facts), base + 1); // a drive may fold it: asked
    EXPECT_EQ(facts.file_at(0, one_byte).kind, FileUtils::EntryKind::file);
}

// A stop asked for while a large folder is read ends the reading there,
// not after a question for each of its files; facts so cut short say so.
TEST_F(ReadAheadTest, AStopEndsTheReadingOfALargeFolder)
{
    constexpr int files = 3000;
    std::vector<Entry> entries;
    FileSync::LeftFolder node;
    node.listed = true;
    for (int i = 0; i < files; ++i) {
        const std::string name = "f" + std::to_string(i);
        entries.push_back({name, 1});
        node.files.push_back(FileSync::LeftEntry{name, 1, FileUtils::EntryKind::file});
    }
    build("right", entries);
    std::error_code error;
    const FileUtils::Folder right = FileUtils::Folder::open(path("right"), false, error);
    ASSERT_TRUE(right) << error.message();

    const auto questions = [&](const std::stop_token& stop, FileSync::RightFacts& facts) {
        const std::uint64_t before = FileUtils::entry_questions_on_this_thread();
        facts = FileSync::read_right_folder(node, right, {}, stop);
        return FileUtils::entry_questions_on_this_thread() - before;
    };
    FileSync::RightFacts facts;
    EXPECT_GE(questions({}, facts), std::uint64_t{files});
    EXPECT_TRUE(facts.level);

    std::stop_source stop;
    stop.request_stop();
    EXPECT_LT(questions(stop.get_token(), facts), std::uint64_t{files / 2});
    EXPECT_EQ(facts.listing_error, FileSync::read_stopped());
    EXPECT_FALSE(facts.level);
}

// Without a thread for the reader, the copy pass reads each right folder
// itself: the same end state and the same result, for every kind of
// difference.
TEST_F(ReadAheadTest, WithoutItsThreadTheMirrorEndsTheSame)
{
    const std::vector<Entry> left{{"a.txt", 1},        {"same/b.txt", 2},   {"same/deep/c.txt", 3},
                                  {"grown.txt", 9},    {"kind/", 0},        {"kind2.txt", 4},
                                  {"new/d.txt", 5},    {"new/deep/e.txt", 6}};
    const std::vector<Entry> right{{"a.txt", 1},          {"same/b.txt", 2},     {"same/deep/c.txt", 3},
                                   {"same/deep/x.txt", 7}, {"same/gone/y.txt", 8}, {"grown.txt", 1},
                                   {"kind", 3},            {"kind2.txt/z.txt", 1}, {"extra/f.txt", 2}};
    std::map<std::string, std::int64_t> end_state[2];
    FileSync::MirrorResult results[2];
    int starts_refused = 0;
    for (const bool with_thread : {true, false}) {
        fs::remove_all(FileUtils::to_path(path("left")));
        fs::remove_all(FileUtils::to_path(path("right")));
        build("left", left);
        build("right", right);
        TransferHook progress;
        FileSync::MirrorOptions options;
        options.follow_right_item = true;
        if (!with_thread) {
            options.start_thread = [&](std::function<void()>) -> std::thread {
                ++starts_refused;
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            };
        }
        results[with_thread] = mirror(progress, options);
        end_state[with_thread] = sizes("right");
    }

    // The right side's reader, and (where copies are made in two halves)
    // the thread that copies ahead.
    ASSERT_EQ(starts_refused, FileSync::copies_in_two_halves() ? 2 : 1);
    EXPECT_EQ(end_state[true], sizes("left"));
    EXPECT_EQ(end_state[false], end_state[true]);
    for (const FileSync::MirrorResult& result : results) {
        EXPECT_TRUE(result.completed);
        EXPECT_EQ(result.files_copied, results[true].files_copied);
        EXPECT_EQ(result.files_up_to_date, results[true].files_up_to_date);
        EXPECT_EQ(result.entries_deleted, results[true].entries_deleted);
        EXPECT_EQ(result.folders_created, results[true].folders_created);
    }
    EXPECT_EQ(results[true].files_up_to_date, 3); // a.txt, same/b.txt, same/deep/c.txt
}

} // namespace
} // namespace zembrill_test
