// SPDX-License-Identifier: Apache-2.0
// The mirror and the count by the rule asked for: sizes alone, or sizes and
// times, with the right side read ahead on its own thread or by the copy
// pass itself (no thread), which must decide alike.
#include "core/compare_rule.hpp"
#include "core/exclude_patterns.hpp"
#include "core/utf8_path.hpp"
#include "engine/count.hpp"
#include "engine/mirror.hpp"
#include "support/recorded_progress.hpp"
#include "support/temp_tree.hpp"

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace zembrill_test {
namespace {

namespace fs = std::filesystem;
using FileUtils::Compare;

class QuietCount : public FileSync::CountProgress {
public:
    void counting() override {}
    void counted(const FileSync::CountResult &) override {}
};

std::thread refuse_thread(const std::function<void()> &)
{
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

// A tree whose right copy holds, in a subfolder read level by size: a file
// saved over at the same size (10 minutes later), one an hour off (a drive
// that moved it with daylight saving time), one a second off, and one up
// to date.
class MirrorRule : public TempTree, public ::testing::WithParamInterface<std::tuple<Compare, bool>> {
protected:
    void SetUp() override
    {
        TempTree::SetUp();
        const std::vector<Entry> tree = {
            {"docs/"}, {"docs/edited.db", 64}, {"docs/shifted.txt", 5}, {"docs/second.txt", 7}, {"docs/same.txt", 9}};
        build("left", tree);
        build("right", tree);
        const auto base = fs::file_time_type::clock::now() - std::chrono::hours(72);
        for (const char *file : {"docs/edited.db", "docs/shifted.txt", "docs/second.txt", "docs/same.txt"}) {
            set_time("left/" + std::string(file), base);
            set_time("right/" + std::string(file), base);
        }
        set_time("right/docs/edited.db", base + std::chrono::minutes(10));
        set_time("right/docs/shifted.txt", base - std::chrono::hours(1));
        set_time("right/docs/second.txt", base + std::chrono::seconds(1));
    }

    void set_time(const std::string &relative, fs::file_time_type time) const
    {
        fs::last_write_time(FileUtils::to_path(path(relative)), time);
    }

    FileSync::MirrorOptions options() const
    {
        FileSync::MirrorOptions options;
        options.rule.compare = std::get<0>(GetParam());
        if (!std::get<1>(GetParam())) {
            options.start_thread = refuse_thread; // the copy pass reads every right folder itself
        }
        return options;
    }

    bool by_time() const { return std::get<0>(GetParam()) == Compare::time; }
};

TEST_P(MirrorRule, ReplacesWhatTheRuleCallsDifferentAndNothingElse)
{
    RecordedProgress progress;
    FileSync::MirrorOptions dry = options();
    std::vector<std::string> planned;
    dry.dry_run = true;
    dry.on_action = [&](const FileSync::PlannedAction &action) {
        planned.push_back(fs::path(FileUtils::to_path(action.path)).filename().string());
    };
    const FileSync::MirrorResult plan = FileSync::sync_directories(path("left"), path("right"), progress, dry);
    EXPECT_TRUE(plan.completed);
    EXPECT_EQ(planned, by_time() ? std::vector<std::string>{"edited.db"} : std::vector<std::string>{});

    const FileSync::MirrorResult run = FileSync::sync_directories(path("left"), path("right"), progress, options());
    EXPECT_TRUE(run.completed);
    EXPECT_EQ(run.files_copied, by_time() ? 1 : 0);
    EXPECT_EQ(run.files_up_to_date, by_time() ? 3 : 4);
    EXPECT_EQ(run.entries_deleted, 0);
    EXPECT_EQ(run.times_not_kept, 0);
    // The copy carries the left's time: a second run by time has nothing to do.
    const FileSync::MirrorResult again = FileSync::sync_directories(path("left"), path("right"), progress, options());
    EXPECT_EQ(again.files_copied, 0);
    EXPECT_EQ(fs::last_write_time(FileUtils::to_path(path("right/docs/edited.db"))) ==
                  fs::last_write_time(FileUtils::to_path(path("left/docs/edited.db"))),
              by_time());
}

TEST_P(MirrorRule, TheCountTellsTheSame)
{
    QuietCount progress;
    FileUtils::TreeReaderOptions reading;
    if (!std::get<1>(GetParam())) {
        reading.starter = refuse_thread; // one walk of both sides
    }
    const FileSync::CountResult count = FileSync::count_directory_comparison(
        path("left"), path("right"), progress, {}, {}, reading, FileUtils::SameRule{std::get<0>(GetParam())});
    EXPECT_EQ(count.match_incorrect, by_time() ? 1 : 0);
    EXPECT_EQ(count.match_incorrect_size, by_time() ? 64U : 0U);
    EXPECT_EQ(count.non_match, 0);
}

INSTANTIATE_TEST_SUITE_P(Rules, MirrorRule,
                         ::testing::Combine(::testing::Values(Compare::size, Compare::time), ::testing::Bool()),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param) == Compare::time ? "by_time" : "by_size") +
                                    (std::get<1>(info.param) ? "_read_ahead" : "_no_thread");
                         });

} // namespace
} // namespace zembrill_test

namespace zembrill_test {
namespace {

// The count leaves out on both sides what the patterns name, with the right
// side read ahead and without a thread: inside folders on both sides and
// inside folders on the right only, a folder left out with all below it.
class CountLeavesOut : public TempTree, public ::testing::WithParamInterface<bool> {};

TEST_P(CountLeavesOut, WhatThePatternsName)
{
    build("left", {{"a.txt", 3},
                   {"Thumbs.db", 10},
                   {"web/"},
                   {"web/node_modules/"},
                   {"web/node_modules/x.js", 4},
                   {"build/"},
                   {"build/keep.txt", 2}});
    build("right", {{"a.txt", 3},
                    {"web/"},
                    {"web/node_modules/"},
                    {"web/node_modules/x.js", 1},
                    {"build/"},
                    {"build/keep.txt", 2},
                    {"notes.tmp", 5},
                    {"extra/"},
                    {"extra/y.txt", 6},
                    {"extra/z.tmp", 7},
                    {"extra/cache/"},
                    {"extra/cache/deep/"},
                    {"extra/cache/deep/c.bin", 8}});
    const FileUtils::ExcludePatterns patterns({"Thumbs.db", "node_modules/", "*.tmp", "**/cache/"});
    FileUtils::SameRule rule;
    rule.excluded = &patterns;
    FileUtils::TreeReaderOptions reading;
    if (!GetParam()) {
        reading.starter = refuse_thread;
    }
    QuietCount progress;
    const FileSync::CountResult count =
        FileSync::count_directory_comparison(path("left"), path("right"), progress, {}, {}, reading, rule);
    // Up to date: the item, a.txt, web/, build/, build/keep.txt.
    EXPECT_EQ(count.match_correct, 5);
    EXPECT_EQ(count.match_incorrect, 0);
    // On the right only: extra/y.txt; extra/ holds z.tmp, which the mirror
    // keeps, and extra/ with it.
    EXPECT_EQ(count.non_match, 1);
    EXPECT_EQ(count.non_match_size, 6U);

    const FileSync::CountResult all =
        FileSync::count_directory_comparison(path("left"), path("right"), progress, {}, {}, reading);
    EXPECT_EQ(all.match_incorrect, 1); // node_modules/x.js
    EXPECT_GT(all.non_match, 2);
}

INSTANTIATE_TEST_SUITE_P(Reading, CountLeavesOut, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "read_ahead" : "no_thread"); });

} // namespace
} // namespace zembrill_test
