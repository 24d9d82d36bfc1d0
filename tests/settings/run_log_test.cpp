// SPDX-License-Identifier: Apache-2.0
#include "settings/run_log.hpp"

#include "core/path_text.hpp"
#include "core/utf8_path.hpp"
#include "support/temp_tree.hpp"

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using FileUtils::RunRecord;
using zembrill_test::TempTree;

class RunLog : public TempTree {
protected:
    // The settings folder is not there yet: the first run makes it.
    FileUtils::ConfigLocation where() const
    {
        return {path("config/Zembrill"), path("config/Zembrill/directories.json")};
    }

    static RunRecord sample(int i)
    {
        RunRecord record;
        record.face = i % 2 == 0 ? "window" : "cli";
        record.started = std::chrono::system_clock::time_point(std::chrono::seconds(1798998663 + i));
        record.ended = record.started + std::chrono::seconds(95);
        record.left = "/home/ana/Documents";
        record.right = "/media/usb/Documents \"copie\"";
        record.ending = RunRecord::Ending::stopped;
        record.failure = "Stopped";
        record.files_copied = 1000 + i;
        record.files_up_to_date = 2;
        record.files_skipped = 3;
        record.folders_skipped = 4;
        record.folders_created = 5;
        record.entries_deleted = 300;
        record.deletions_failed = 6;
        record.entries_versioned = 7;
        record.bytes_copied = 5'000'000'000ULL;
        record.add_left_out("/home/ana/Documents/été.txt", "[Errno 13] Permission denied");
        return record;
    }
};

TEST_F(RunLog, ARecordComesBackAsItWasWritten)
{
    const RunRecord written = sample(1);
    ASSERT_FALSE(FileUtils::append_run(where(), written));

    std::error_code error;
    const std::vector<RunRecord> runs = FileUtils::last_runs(where(), 10, error);
    ASSERT_FALSE(error);
    ASSERT_EQ(runs.size(), 1U);
    const RunRecord& read = runs[0];
    EXPECT_EQ(FileUtils::log_time_text(read.started), "2027-01-03T17:51:04Z");
    EXPECT_EQ(read.started, written.started);
    EXPECT_EQ(read.ended, written.ended);
    EXPECT_EQ(read.face, "cli");
    EXPECT_EQ(read.right, written.right);
    EXPECT_EQ(read.ending, RunRecord::Ending::stopped);
    EXPECT_EQ(read.failure, "Stopped");
    EXPECT_EQ(read.files_copied, 1001);
    EXPECT_EQ(read.entries_deleted, 300);
    EXPECT_EQ(read.bytes_copied, 5'000'000'000ULL);
    ASSERT_EQ(read.left_out.size(), 1U);
    EXPECT_EQ(read.left_out[0].path, "/home/ana/Documents/été.txt");
    EXPECT_EQ(read.left_out_count, 1);
    EXPECT_EQ(FileUtils::run_log_path(where()), FileUtils::join_path(path("config/Zembrill"), "runs.jsonl"));
}

TEST_F(RunLog, KeepsTheFirstThousandEntriesLeftOutAndCountsThemAll)
{
    RunRecord record = sample(0);
    for (int i = 1; i < 1500; ++i) {
        record.add_left_out("/left/f" + std::to_string(i), "gone");
    }
    EXPECT_EQ(record.left_out.size(), FileUtils::left_out_kept);
    EXPECT_EQ(record.left_out_count, 1500);
    EXPECT_EQ(record.left_out.back().path, "/left/f999");
}

// Runs that end at once (the window's and a scheduled command's) each add
// one whole line: long lines too, which a buffered stream would write in
// pieces that interleave.
TEST_F(RunLog, RunsEndingAtOnceEachAddOneWholeLine)
{
    constexpr int writers = 6;
    constexpr int runs_each = 10;
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([this, w] {
            for (int i = 0; i < runs_each; ++i) {
                RunRecord record = sample(w * runs_each + i);
                for (int k = 0; k < 999; ++k) {
                    record.add_left_out("/left/a rather long path to a file that was left out " + std::to_string(k),
                                        "[Errno 5] Input/output error");
                }
                EXPECT_FALSE(FileUtils::append_run(where(), record));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::ifstream in(FileUtils::to_path(FileUtils::run_log_path(where())), std::ios::binary);
    int lines = 0;
    for (std::string line; std::getline(in, line); ++lines) {
        RunRecord record;
        ASSERT_TRUE(FileUtils::parse_run_line(line, record)) << "line " << lines << " is torn";
        EXPECT_EQ(record.left_out.size(), FileUtils::left_out_kept);
    }
    EXPECT_EQ(lines, writers * runs_each);
}

TEST_F(RunLog, NoLogIsNoRuns)
{
    std::error_code error;
    EXPECT_TRUE(FileUtils::last_runs(where(), 10, error).empty());
    EXPECT_FALSE(error);
}

} // namespace
