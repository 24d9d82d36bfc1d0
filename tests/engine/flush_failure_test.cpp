// SPDX-License-Identifier: Apache-2.0
// A copy drive that cannot put what was written on its device (a drive that
// turned read-only after a write error, one pulled mid-run): the run never
// says it is done, and no replacement that waited for the failed flush takes
// the place of its old copy.
#include "engine/mirror.hpp"
#include "support/recorded_progress.hpp"
#include "support/temp_tree.hpp"

#include <string>
#include <system_error>

#include <gtest/gtest.h>

namespace zembrill_test {
namespace {

struct FlushCase {
    const char* name;
    int failing; // which flush fails, from 1; 0: the last one (the run's end)
};

void PrintTo(const FlushCase& c, std::ostream* out)
{
    *out << c.name;
}

class FlushFailure : public TempTree, public ::testing::WithParamInterface<FlushCase> {};

TEST_P(FlushFailure, EndsTheRunAndKeepsTheOldCopies)
{
    build("left", {{"new.txt", 4}});
    build("right", {});
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        write_file(std::string("left/") + name, 5, 'n');
        write_file(std::string("right/") + name, 2, 'o');
    }
    int flushes = 0;
    FileSync::MirrorOptions options;
    options.follow_right_item = true;
    // A dry rehearsal counts the run's flushes, so that "the last" is known.
    int total = 0;
    if (GetParam().failing == 0) {
        build("rehearsal-left", {{"new.txt", 4}, {"a.txt", 5}, {"b.txt", 5}, {"c.txt", 5}});
        build("rehearsal-right", {{"a.txt", 2}, {"b.txt", 2}, {"c.txt", 2}});
        FileSync::MirrorOptions counting = options;
        counting.put_on_device = [&](const FileUtils::Folder& folder) {
            ++total;
            return folder.sync_file_system();
        };
        RecordedProgress rehearsal;
        ASSERT_TRUE(FileSync::sync_directories(path("rehearsal-left"), path("rehearsal-right"), rehearsal, counting)
                        .completed);
    }
    const int failing = GetParam().failing == 0 ? total : GetParam().failing;
    options.put_on_device = [&](const FileUtils::Folder& folder) {
        return ++flushes == failing ? std::make_error_code(std::errc::io_error) : folder.sync_file_system();
    };
    RecordedProgress progress;

    const FileSync::MirrorResult result = FileSync::sync_directories(path("left"), path("right"), progress, options);

    EXPECT_FALSE(result.completed);
    EXPECT_EQ(result.failure.error, std::errc::io_error);
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        const std::string now = read_file(std::string("right/") + name);
        // Replaced only by a flush that held, which the first failing one is not.
        if (GetParam().failing == 1) {
            EXPECT_EQ(now, "oo") << name;
        } else {
            EXPECT_TRUE(now == "oo" || now == "nnnnn") << name;
        }
    }
    for (const std::string& name : names_in("right")) {
        EXPECT_NE(name.rfind(".zembrill-", 0), 0U) << name;
    }
}

const FlushCase flush_cases[] = {
#ifndef _WIN32
    // Replacements wait in batches for a flush of their own (Windows flushes
    // each replacement as it is written, which the failing-disk tests fail).
    FlushCase{"TheReplacementsFlush", 1},
#endif
    FlushCase{"TheRunsLastFlush", 0},
};

INSTANTIATE_TEST_SUITE_P(Flushes, FlushFailure, ::testing::ValuesIn(flush_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zembrill_test
