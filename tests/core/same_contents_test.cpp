// SPDX-License-Identifier: Apache-2.0
#include "core/compare.hpp"
#include "core/utf8_path.hpp"
#include "support/temp_tree.hpp"

#include <atomic>
#include <cstdint>
#include <fstream>
#include <stop_token>
#include <string>

#include <gtest/gtest.h>

namespace zembrill_test {
namespace {

using FileUtils::Compare;
using FileUtils::SameRule;

// Two trees of one file each, of one size; `changed_at` is the byte made
// different on the right (none when past the end).
struct ContentsCase {
    const char *name;
    std::uint64_t size;
    std::uint64_t changed_at;
    bool same;
};

class SameContents : public TempTree, public ::testing::WithParamInterface<ContentsCase> {
protected:
    void change_byte(const std::string &relative, std::uint64_t at) const
    {
        std::fstream file(FileUtils::to_path(path(relative)), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(at));
        file.put('#');
    }
};

TEST_P(SameContents, FilesOfOneSizeDifferWhereAByteDoes)
{
    const ContentsCase &c = GetParam();
    for (const char *side : {"left/", "right/"}) {
        build(side, {{"sub/"}});
        write_file(std::string(side) + "sub/data.bin", c.size, 'd');
    }
    if (c.changed_at < c.size) {
        change_byte("right/sub/data.bin", c.changed_at);
    }
    std::atomic<std::uint64_t> read{0};
    SameRule rule{Compare::contents};
    rule.contents_read = &read;
    // The tree check, the item check of two folders, and of two files.
    EXPECT_EQ(FileUtils::are_directories_identical(path("left"), path("right"), {}, false, {}, nullptr, rule), c.same);
    EXPECT_EQ(
        FileUtils::items_match(path("left/sub/data.bin"), path("right/sub/data.bin"), {}, false, {}, nullptr, rule),
        c.same);
    EXPECT_EQ(
        FileUtils::items_match(path("left/sub/data.bin"), path("right/sub/data.bin"), {}, true, {}, nullptr, rule),
        c.same);
    // Sizes alone never read a byte, and call them the same.
    EXPECT_TRUE(FileUtils::are_directories_identical(path("left"), path("right")));
    if (c.same) {
        EXPECT_EQ(read.load(), 3 * c.size); // every byte of the left read, once a check
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SameContents,
                         ::testing::Values(ContentsCase{"empty", 0, 1, true}, ContentsCase{"alike", 1000, 1000, true},
                                           ContentsCase{"first_byte", 1000, 0, false},
                                           ContentsCase{"last_byte", 1000, 999, false},
                                           // Past the first stretch read (256 KiB).
                                           ContentsCase{"alike_long", 700000, 700000, true},
                                           ContentsCase{"second_stretch", 700000, 300000, false},
                                           ContentsCase{"last_byte_long", 700000, 699999, false}),
                         [](const auto &info) { return std::string(info.param.name); });

class ContentsCheck : public TempTree {};

TEST_F(ContentsCheck, AStopMakesTheTreesDifferWithoutAWord)
{
    build("left", {{"a.bin", 5000}});
    build("right", {{"a.bin", 5000}});
    std::stop_source stop;
    stop.request_stop();
    FileUtils::Failure unseen;
    EXPECT_FALSE(FileUtils::are_directories_identical(path("left"), path("right"), stop.get_token(), false, {}, &unseen,
                                                      SameRule{Compare::contents}));
    EXPECT_FALSE(unseen);
}

TEST_F(ContentsCheck, KindsStillComeFirst)
{
    build("left", {{"a.bin", 5}, {"sub/"}});
    build("right", {{"a.bin/"}, {"sub", 0}});
    const SameRule rule{Compare::contents};
    EXPECT_FALSE(FileUtils::items_match(path("left/a.bin"), path("right/a.bin"), {}, false, {}, nullptr, rule));
    EXPECT_FALSE(FileUtils::items_match(path("left/sub"), path("right/sub"), {}, false, {}, nullptr, rule));
}

} // namespace
} // namespace zembrill_test
