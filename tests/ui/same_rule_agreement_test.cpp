// SPDX-License-Identifier: Apache-2.0
// One table of fixtures run through the marking pass, the tree check, the
// count and the mirror's dry run: they ask one rule, so they must agree.
#include "core/compare.hpp"
#include "core/exclude_patterns.hpp"
#include "core/path_text.hpp"
#include "core/utf8_path.hpp"
#include "engine/count.hpp"
#include "engine/mirror.hpp"
#include "support/recorded_progress.hpp"
#include "support/temp_tree.hpp"
#include "ui/marking_pass.hpp"

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zembrill_test {
namespace {

namespace fs = std::filesystem;
using FileUtils::Compare;
using FileUtils::SameRule;

struct RuleFixture {
    const char* name;
    std::uint64_t right_size; // the left file has 100 bytes
    int right_shift;          // seconds the right file's time lies after the left's
    bool same_by_size;
    bool same_by_time;
};

void PrintTo(const RuleFixture& c, std::ostream* out) { *out << c.name; }

class Agreement : public TempTree, public ::testing::WithParamInterface<std::tuple<RuleFixture, Compare>> {
protected:
    void SetUp() override
    {
        TempTree::SetUp();
        const RuleFixture& c = fixture();
        build("left", {{"Docs/"}, {"Docs/old.txt", 7}, {"Docs/a.bin", 100}, {"a.bin", 100}});
        build("right", {{"Docs/"}, {"Docs/old.txt", 7}, {"Docs/a.bin", c.right_size}, {"a.bin", c.right_size}});
        // Whole seconds apart: the rule's tolerance counts whole seconds.
        const auto base = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
        for (const char* file : {"Docs/old.txt", "Docs/a.bin", "a.bin"}) {
            set_time("left/" + std::string(file), base);
            set_time("right/" + std::string(file), base);
        }
        for (const char* file : {"Docs/a.bin", "a.bin"}) {
            set_time("right/" + std::string(file), base + std::chrono::seconds(c.right_shift));
        }
    }

    void set_time(const std::string& relative, fs::file_time_type time)
    {
        fs::last_write_time(FileUtils::to_path(path(relative)), time);
    }

    const RuleFixture& fixture() const { return std::get<0>(GetParam()); }
    SameRule rule() const { return SameRule{std::get<1>(GetParam())}; }
    bool expected() const { return rule().wants_times() ? fixture().same_by_time : fixture().same_by_size; }

    bool marked_same(const std::string& item)
    {
        MarkingInput input;
        input.items = {item};
        input.left_names = {item};
        input.right_names = {item};
        input.left_root = path("left");
        input.right_root = path("right");
        input.rule = rule();
        UpdateQueue queue;
        compare_directories(input, queue, {});
        const auto message = queue.try_pop();
        EXPECT_TRUE(message && message->kind == UpdateMessage::Kind::both);
        return message && message->same;
    }

    bool checked_same(const std::string& item)
    {
        return FileUtils::items_match(path("left/" + item), path("right/" + item), {}, true, {}, nullptr, rule());
    }

    bool counted_same(const std::string& item)
    {
        RecordedProgress progress;
        const FileSync::CountResult result = FileSync::count_directory_comparison(
            path("left/" + item), path("right/" + item), progress, {}, {}, {}, rule());
        return result.match_incorrect == 0 && result.non_match == 0;
    }

    bool mirror_writes_nothing(const std::string& item)
    {
        RecordedProgress progress;
        FileSync::MirrorOptions options;
        options.dry_run = true;
        options.follow_right_item = true;
        options.rule = rule();
        const FileSync::MirrorResult result =
            FileSync::sync_directories(path("left/" + item), path("right/" + item), progress, options);
        EXPECT_TRUE(result.completed);
        return result.files_copied == 0 && result.entries_deleted == 0;
    }
};

TEST_P(Agreement, MarkingCheckCountAndMirrorTellTheSame)
{
    for (const std::string item : {"Docs", "a.bin"}) {
        const std::string marked_item = item == "Docs" ? "Docs/" : item;
        EXPECT_EQ(marked_same(marked_item), expected()) << "marking " << item;
        EXPECT_EQ(checked_same(item), expected()) << "check " << item;
        EXPECT_EQ(counted_same(item), expected()) << "count " << item;
        EXPECT_EQ(mirror_writes_nothing(item), expected()) << "mirror " << item;
    }
}

// A real run with the rule: what it found not the same it copies, with the
// left file's time, so that a second run finds everything up to date.
TEST_P(Agreement, ARunLeavesNothingForTheNextRun)
{
    for (const std::string item : {"Docs", "a.bin"}) {
        RecordedProgress progress;
        FileSync::MirrorOptions options;
        options.follow_right_item = true;
        options.rule = rule();
        const FileSync::MirrorResult first =
            FileSync::sync_directories(path("left/" + item), path("right/" + item), progress, options);
        ASSERT_TRUE(first.completed) << item;
        EXPECT_EQ(first.files_copied, expected() ? 0 : 1) << item;
        EXPECT_TRUE(progress.left_out().empty()) << item;
        EXPECT_TRUE(checked_same(item)) << item;
        const FileSync::MirrorResult second =
            FileSync::sync_directories(path("left/" + item), path("right/" + item), progress, options);
        EXPECT_EQ(second.files_copied, 0) << item;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Agreement,
    ::testing::Combine(
        ::testing::Values(RuleFixture{"same_size_same_time", 100, 0, true, true},
                          RuleFixture{"same_size_new_time", 100, 600, true, false},
                          RuleFixture{"same_size_older_time", 100, -600, true, false},
                          RuleFixture{"same_time_new_size", 101, 0, false, false},
                          RuleFixture{"one_second_later", 100, 1, true, true},
                          RuleFixture{"two_seconds_earlier", 100, -2, true, true},
                          RuleFixture{"three_seconds_later", 100, 3, true, false},
                          RuleFixture{"an_hour_later", 100, 3600, true, true},
                          RuleFixture{"an_hour_earlier_and_a_second", 100, -3601, true, true},
                          RuleFixture{"an_hour_and_three_seconds", 100, 3603, true, false}),
        ::testing::Values(Compare::size, Compare::time)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == Compare::time ? "_by_time" : "_by_size");
    });


// The same four, handed patterns: what the user leaves out is no
// difference to any of them, on either side, and what the mirror would
// change is one to all of them.
struct PatternFixture {
    const char* name;
    std::vector<Entry> left;  // below the item "Docs"
    std::vector<Entry> right; // below the copy's "Docs"
    bool same;
};

void PrintTo(const PatternFixture& c, std::ostream* out) { *out << c.name; }

class PatternAgreement : public TempTree, public ::testing::WithParamInterface<PatternFixture> {
protected:
    void SetUp() override
    {
        TempTree::SetUp();
        build("left", {{"Docs/"}});
        build("right", {{"Docs/"}});
        build("left/Docs", GetParam().left);
        build("right/Docs", GetParam().right);
        rule_.excluded = &patterns_;
    }

    FileUtils::ExcludePatterns patterns_{std::vector<std::string>{"*.tmp", "cache/"}};
    SameRule rule_;
};

TEST_P(PatternAgreement, MarkingCheckCountAndMirrorTellTheSame)
{
    MarkingInput input;
    input.items = {"Docs/"};
    input.left_names = {"Docs/"};
    input.right_names = {"Docs/"};
    input.left_root = path("left");
    input.right_root = path("right");
    input.rule = rule_;
    UpdateQueue queue;
    compare_directories(input, queue, {});
    const auto message = queue.try_pop();
    ASSERT_TRUE(message && message->kind == UpdateMessage::Kind::both);
    EXPECT_EQ(message->same, GetParam().same) << "marking";

    EXPECT_EQ(FileUtils::items_match(path("left/Docs"), path("right/Docs"), {}, true, {}, nullptr, rule_),
              GetParam().same)
        << "check";

    RecordedProgress quiet;
    const FileSync::CountResult count = FileSync::count_directory_comparison(
        path("left/Docs"), path("right/Docs"), quiet, {}, {}, {}, rule_);
    EXPECT_EQ(count.match_incorrect == 0 && count.non_match == 0, GetParam().same) << "count";

    RecordedProgress progress;
    FileSync::MirrorOptions options;
    options.dry_run = true;
    options.rule = rule_;
    const FileSync::MirrorResult plan =
        FileSync::sync_directories(path("left/Docs"), path("right/Docs"), progress, options);
    EXPECT_TRUE(plan.completed);
    EXPECT_EQ(plan.files_copied == 0 && plan.entries_deleted == 0, GetParam().same) << "mirror";
}

INSTANTIATE_TEST_SUITE_P(
    Table, PatternAgreement,
    ::testing::Values(
        PatternFixture{"an_excluded_file_on_the_right_only", {{"a", 1}}, {{"a", 1}, {"x.tmp", 2}}, true},
        PatternFixture{"an_excluded_file_on_the_left_only", {{"a", 1}, {"x.tmp", 2}}, {{"a", 1}}, true},
        PatternFixture{"excluded_files_of_other_sizes", {{"x.tmp", 1}}, {{"x.tmp", 2}}, true},
        PatternFixture{"a_right_only_folder_of_excluded_files", {{"a", 1}}, {{"a", 1}, {"old/deep/k.tmp", 3}}, true},
        PatternFixture{"a_right_only_folder_with_more", {{"a", 1}}, {{"a", 1}, {"old/k.tmp", 3}, {"old/b", 1}}, false},
        PatternFixture{"a_right_file_under_a_name_the_left_left_out", {{"cache/o", 1}}, {{"cache", 4}}, true},
        PatternFixture{"a_file_not_named_differs", {{"a", 1}, {"x.tmp", 1}}, {{"a", 2}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zembrill_test
