// SPDX-License-Identifier: Apache-2.0
#include "core/compare_rule.hpp"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace {

using FileUtils::Compare;
using FileUtils::EntryKind;
using FileUtils::EntryStat;
using FileUtils::SameRule;

EntryStat entry(EntryKind kind, std::uint64_t size, std::int64_t mtime)
{
    EntryStat answer;
    answer.kind = kind;
    answer.size = size;
    answer.mtime = mtime;
    return answer;
}

struct RuleCase {
    const char *what;
    EntryStat left;
    EntryStat right;
    bool same_by_size;
    bool same_by_time;
};

constexpr std::int64_t base_time = 1'700'000'000;

class SameRuleCases : public ::testing::TestWithParam<RuleCase> {};

TEST_P(SameRuleCases, DecidesAsEachRuleSays)
{
    const RuleCase &c = GetParam();
    EXPECT_EQ(SameRule{Compare::size}.same_entry(c.left, c.right), c.same_by_size) << c.what;
    EXPECT_EQ(SameRule{Compare::time}.same_entry(c.left, c.right), c.same_by_time) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SameRuleCases,
    ::testing::Values(RuleCase{"same size, same time", entry(EntryKind::file, 10, base_time),
                               entry(EntryKind::file, 10, base_time), true, true},
                      RuleCase{"same size, new time", entry(EntryKind::file, 10, base_time + 600),
                               entry(EntryKind::file, 10, base_time), true, false},
                      RuleCase{"same time, new size", entry(EntryKind::file, 11, base_time),
                               entry(EntryKind::file, 10, base_time), false, false},
                      RuleCase{"1 s later", entry(EntryKind::file, 10, base_time + 1),
                               entry(EntryKind::file, 10, base_time), true, true},
                      RuleCase{"1 s earlier", entry(EntryKind::file, 10, base_time - 1),
                               entry(EntryKind::file, 10, base_time), true, true},
                      RuleCase{"2 s apart: the tolerance's edge", entry(EntryKind::file, 10, base_time + 2),
                               entry(EntryKind::file, 10, base_time), true, true},
                      RuleCase{"3 s apart", entry(EntryKind::file, 10, base_time),
                               entry(EntryKind::file, 10, base_time + 3), true, false},
                      RuleCase{"a whole hour ahead", entry(EntryKind::file, 10, base_time + 3600),
                               entry(EntryKind::file, 10, base_time), true, true},
                      RuleCase{"a whole hour behind, 1 s off", entry(EntryKind::file, 10, base_time - 3601),
                               entry(EntryKind::file, 10, base_time), true, true},
                      RuleCase{"an hour and 2 s", entry(EntryKind::file, 10, base_time + 3602),
                               entry(EntryKind::file, 10, base_time), true, true},
                      RuleCase{"an hour and 3 s", entry(EntryKind::file, 10, base_time),
                               entry(EntryKind::file, 10, base_time + 3603), true, false},
                      RuleCase{"an hour less 3 s", entry(EntryKind::file, 10, base_time + 3597),
                               entry(EntryKind::file, 10, base_time), true, false},
                      RuleCase{"two hours apart", entry(EntryKind::file, 10, base_time + 7200),
                               entry(EntryKind::file, 10, base_time), true, false},
                      RuleCase{"a time that could not be set (the epoch)", entry(EntryKind::file, 10, base_time),
                               entry(EntryKind::file, 10, 0), true, false},
                      RuleCase{"folder beside folder, times apart", entry(EntryKind::folder, 0, base_time),
                               entry(EntryKind::folder, 0, base_time + 999), true, true},
                      RuleCase{"file beside folder", entry(EntryKind::file, 0, base_time),
                               entry(EntryKind::folder, 0, base_time), false, false},
                      RuleCase{"folder beside file", entry(EntryKind::folder, 0, base_time),
                               entry(EntryKind::file, 0, base_time), false, false},
                      RuleCase{"file beside link", entry(EntryKind::file, 10, base_time),
                               entry(EntryKind::link, 10, base_time), false, false},
                      RuleCase{"pipe beside pipe", entry(EntryKind::other, 0, base_time),
                               entry(EntryKind::other, 0, base_time), false, false},
                      RuleCase{"file beside nothing", entry(EntryKind::file, 0, base_time), EntryStat{}, false,
                               false}));

TEST(CompareNames, EveryRuleSpellsItsNameAndBack)
{
    for (const Compare compare : {Compare::size, Compare::time, Compare::contents}) {
        EXPECT_EQ(FileUtils::compare_named(FileUtils::compare_name(compare)), compare);
    }
    EXPECT_FALSE(FileUtils::compare_named("Time"));
    EXPECT_FALSE(FileUtils::compare_named(""));
}

} // namespace
