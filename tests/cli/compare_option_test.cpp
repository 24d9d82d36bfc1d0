// SPDX-License-Identifier: Apache-2.0
#include "cli_fixture.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zembrill_test {
namespace {

namespace fs = std::filesystem;

// "left" and "same" alike in sizes, with same.txt at the left's time and
// edited.txt saved over at the same size ten minutes later: sizes call the
// trees the same, times do not.
class CompareOption : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        build("left", {{"same.txt", 4}, {"edited.txt", 6}});
        build("same", {{"same.txt", 4}, {"edited.txt", 6}});
        const auto base = fs::file_time_type::clock::now() - std::chrono::hours(48);
        for (const char *side : {"left", "same"}) {
            for (const char *file : {"a.txt", "sub/b.bin", "same.txt", "edited.txt"}) {
                set_time(std::string(side) + "/" + file, base);
            }
        }
        write_file("same/edited.txt", 6, 'e');
        set_time("same/edited.txt", base + std::chrono::minutes(10));
    }

    void set_time(const std::string &relative, fs::file_time_type time) const
    {
        fs::last_write_time(FileUtils::to_path(path(relative)), time);
    }
};

struct OptionCase {
    const char *name;
    std::vector<std::string> arguments;
    int status;
    std::string out; // a text it holds; nothing at all when empty
    std::string err;
};

std::ostream &operator<<(std::ostream &stream, const OptionCase &c)
{
    return stream << c.name;
}

const OptionCase option_cases[] = {
    {"no_rule_named", {"check", "{left}", "{same}", "--compare"}, 64, "", "--compare needs size or time"},
    {"unknown_rule",
     {"count", "{left}", "{same}", "--compare", "date"},
     64,
     "",
     "--compare takes size or time, not 'date'"},
    {"unknown_rule_of_check",
     {"check", "{left}", "{same}", "--compare", "bytes"},
     64,
     "",
     "--compare takes size or time or contents, not 'bytes'"},
    {"contents_on_mirror",
     {"mirror", "{left}", "{same}", "--compare", "contents"},
     64,
     "",
     "--compare contents applies to check only"},
    {"contents_on_count",
     {"count", "{left}", "{same}", "--compare", "contents"},
     64,
     "",
     "--compare contents applies to check only"},
    {"rule_on_versions",
     {"versions", "{same}", "--compare", "time"},
     64,
     "",
     "--compare applies to mirror, count and check only"},
    // Sizes alone by default, and when named.
    {"check_by_size", {"check", "{left}", "{same}"}, 0, "same\n", ""},
    {"check_by_size_named", {"check", "{left}", "{same}", "--compare", "size"}, 0, "same\n", ""},
    {"check_by_time", {"check", "{left}", "{same}", "--compare", "time"}, 1, "different\n", ""},
    {"check_file_by_time",
     {"check", "{left}/edited.txt", "{same}/edited.txt", "--compare", "time"},
     1,
     "different\n",
     ""},
    {"check_file_by_time_same", {"check", "{left}/same.txt", "{same}/same.txt", "--compare", "time"}, 0, "same\n", ""},
    {"count_by_time",
     {"count", "{left}", "{same}", "--compare", "time"},
     0,
     "1 entry present but out of date (6.0o)",
     ""},
    {"count_by_size", {"count", "{left}", "{same}"}, 0, "0 entries present but out of date", ""},
    // JSON says which rule ran.
    {"json_of_check", {"check", "{left}", "{same}", "--json", "--compare", "time"}, 1, "\"compare\":\"time\"", ""},
    {"json_of_count", {"count", "{left}", "{same}", "--json"}, 0, "\"compare\":\"size\"", ""},
    {"json_of_mirror",
     {"mirror", "{left}", "{same}", "--json", "--dry-run", "--compare", "time"},
     0,
     "\"compare\":\"time\"",
     ""},
    // Contents: files of one size read byte by byte (edited.txt is made
    // other bytes below), whatever their times.
    {"check_by_contents", {"check", "{left}", "{same}", "--compare", "contents"}, 1, "different\n", ""},
    {"check_file_by_contents",
     {"check", "{left}/edited.txt", "{same}/edited.txt", "--compare", "contents"},
     1,
     "different\n",
     ""},
    {"check_file_by_contents_same",
     {"check", "{left}/same.txt", "{same}/same.txt", "--compare", "contents"},
     0,
     "same\n",
     ""},
    {"json_of_contents",
     {"check", "{left}", "{same}", "--json", "--compare", "contents"},
     1,
     "\"compare\":\"contents\"",
     ""},
    // The dry run names the rule when it is not sizes alone.
    {"dry_run_by_time",
     {"mirror", "{left}", "{same}", "--dry-run", "--compare", "time"},
     0,
     " free; files compared by size and modification time\n",
     ""},
    {"dry_run_by_size",
     {"mirror", "{left}", "{same}", "--dry-run"},
     0,
     "0 to replace (--.-), 0 folders to create, 0 to delete; of the copy's",
     ""},
};

class CompareOptionCases : public CompareOption, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(CompareOptionCases, GivesItsStatusAndOutput)
{
    const OptionCase &c = GetParam();
    const CliRun result = run(c.arguments);
    EXPECT_EQ(result.status, c.status) << result.err;
    for (const auto &[stream, expected] : {std::pair{&result.out, c.out}, std::pair{&result.err, c.err}}) {
        if (expected.empty()) {
            EXPECT_EQ(*stream, "");
        } else {
            EXPECT_NE(stream->find(expand(expected)), std::string::npos) << *stream;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cli, CompareOptionCases, ::testing::ValuesIn(option_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Contents alike at other times: the check by contents calls them the same.
TEST_F(CompareOption, ContentsIgnoreTimes)
{
    write_file("same/edited.txt", 6);
    set_time("same/edited.txt", fs::file_time_type::clock::now());
    const CliRun result = run({"check", "{left}", "{same}", "--compare", "contents"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "same\n");
}

// A file saved over itself at the same size is copied again by time, and
// the copy carries the left's time: the next check by time finds the same.
TEST_F(CompareOption, MirrorByTimeCopiesAFileEditedInPlace)
{
    const CliRun by_size = run({"mirror", "{left}", "{same}"});
    EXPECT_EQ(by_size.status, 0) << by_size.err;
    EXPECT_NE(by_size.out.find("files copied: 0"), std::string::npos) << by_size.out;
    const CliRun by_time = run({"mirror", "{left}", "{same}", "--compare", "time"});
    EXPECT_EQ(by_time.status, 0) << by_time.err;
    EXPECT_NE(by_time.out.find("files copied: 1"), std::string::npos) << by_time.out;
    EXPECT_EQ(run({"check", "{left}", "{same}", "--compare", "time"}).out, "same\n");
}

} // namespace
} // namespace zembrill_test

namespace zembrill_test {
namespace {

// "drifted" beside "left": b.bin of another size, extra.txt on the right
// only, a.txt on the left only. Left out by pattern, they make no difference.
class ExcludeOption : public CliTest {};

TEST_F(ExcludeOption, TheCheckLeavesOutWhatThePatternsName)
{
    EXPECT_EQ(run({"check", "{left}", "{drifted}"}).status, 1);
    const CliRun named =
        run({"check", "{left}", "{drifted}", "--exclude", "*.bin", "--exclude", "extra.txt", "--exclude", "/a.txt"});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, "same\n");
    // One pattern a line, comments and blank lines passed over.
    write_file("patterns.txt", 0);
    {
        std::ofstream(FileUtils::to_path(path("patterns.txt")), std::ios::binary)
            << "# what the copy need not hold\r\n*.bin\n\nextra.txt\n";
    }
    const CliRun from_file =
        run({"check", "{left}", "{drifted}", "--exclude-from", "{root}/patterns.txt", "--exclude", "a.txt"});
    EXPECT_EQ(from_file.status, 0) << from_file.err;
    EXPECT_EQ(run({"check", "{left}", "{drifted}", "--exclude-from", "{root}/patterns.txt"}).status, 1);
    // The count leaves the same out: a.txt alone is on one side.
    const CliRun count = run({"count", "{left}", "{drifted}", "--exclude-from", "{root}/patterns.txt"});
    EXPECT_EQ(count.status, 0) << count.err;
    EXPECT_NE(count.out.find("2 entries present and up to date (--.-)\n0 entries present but out of date (--.-)\n"
                             "1 entry on one side only (5.0o)\n"),
              std::string::npos)
        << count.out;
}

// The mirror leaves out what the patterns name on both sides: a.txt is not
// copied, extra.txt is kept on the copy; the dry run and the JSON say so.
TEST_F(ExcludeOption, TheMirrorLeavesOutWhatThePatternsName)
{
    const auto before = snapshot(path("drifted"));
    const CliRun dry = run({"mirror", "{left}", "{drifted}", "--dry-run", "--exclude", "a.txt", "--exclude", "extra.txt"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out.find("copy a.txt"), std::string::npos) << dry.out;
    EXPECT_EQ(dry.out.find("delete extra.txt"), std::string::npos) << dry.out;
    EXPECT_NE(dry.out.find("; 2 patterns leaving out 2 entries\n"), std::string::npos) << dry.out;
    EXPECT_EQ(snapshot(path("drifted")), before);

    const CliRun json =
        run({"mirror", "{left}", "{drifted}", "--json", "--exclude", "a.txt", "--exclude", "# a comment", "--exclude",
             "extra.txt"});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"entries_excluded\":2"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"exclude\":[\"a.txt\",\"extra.txt\"]"), std::string::npos) << json.out;
    const auto after = snapshot(path("drifted"));
    EXPECT_EQ(after.count("a.txt"), 0U);
    ASSERT_EQ(after.count("extra.txt"), 1U);
    EXPECT_EQ(after.at("extra.txt"), 7);
    EXPECT_EQ(run({"check", "{left}", "{drifted}", "--exclude", "a.txt", "--exclude", "extra.txt"}).out, "same\n");

    const CliRun plain = run({"mirror", "{left}", "{drifted}", "--exclude", "a.txt", "--exclude", "extra.txt"});
    EXPECT_NE(plain.out.find("entries left out by patterns: 2\n"), std::string::npos) << plain.out;
}

TEST_F(ExcludeOption, UsageErrors)
{
    const struct {
        std::vector<std::string> arguments;
        std::string err;
    } cases[] = {
        {{"check", "{left}", "{drifted}", "--exclude"}, "--exclude needs a pattern"},
        {{"check", "{left}", "{drifted}", "--exclude-from"}, "--exclude-from needs a file"},
        {{"check", "{left}", "{drifted}", "--exclude-from", "{missing}"}, "--exclude-from cannot read {missing} ("},
        {{"mirror", "{left}", "{drifted}", "--exclude-from", "{missing}"}, "--exclude-from cannot read {missing} ("},
        {{"versions", "{drifted}", "--exclude", "*.bin"}, "--exclude applies to mirror, count and check only"},
        {{"count", "{left}", "{drifted}", "--exclude-from", "{missing}"}, "--exclude-from cannot read {missing} ("},
    };
    for (const auto &c : cases) {
        const auto before = snapshot(path("drifted"));
        const CliRun result = run(c.arguments);
        EXPECT_EQ(result.status, 64) << c.err;
        EXPECT_NE(result.err.find(expand(c.err)), std::string::npos) << result.err;
        EXPECT_EQ(snapshot(path("drifted")), before);
    }
}

} // namespace
} // namespace zembrill_test
