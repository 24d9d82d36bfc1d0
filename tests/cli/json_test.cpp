// SPDX-License-Identifier: Apache-2.0
#include "cli_fixture.hpp"

#include <nlohmann/json.hpp>

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zembrill_test {
namespace {

using nlohmann::json;

// A command line with --json, its exit status, and the fields its one
// object must carry with these values ("seconds" and "peak_rss_kib" are
// checked for every case).
struct Case {
    const char* name;
    // Words in braces such as {left} stand for paths of the fixture's folders, so the table can be
    // built before any folder exists.
    std::vector<std::string> arguments;
    int status;
    // Only the fields listed here are compared, so a case pins what matters to it. A nullptr value
    // still demands the key, holding JSON null.
    json fields;
};

// GoogleTest prints a parameter through this operator when a case fails; without it the report
// would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& stream, const Case& c)
{
    return stream << c.name;
}

// Each inner pair that starts with a string makes nlohmann read the list as an object, not as an
// array.
const Case cases[] = {
    {"check_same", {"check", "{left}", "{same}"}, 0, {{"operation", "check"}, {"identical", true}, {"error", nullptr}}},
    {"check_different", {"check", "{left}", "{drifted}"}, 1, {{"identical", false}, {"error", nullptr}}},
    {"check_left_missing", {"check", "{missing}", "{same}"}, 2, {{"identical", nullptr}}},
    {"count",
     {"count", "{left}", "{drifted}"},
     0,
     {{"operation", "count"},
      {"match_correct", 2},
      {"match_incorrect", 1},
      {"non_match", 2},
      {"match_correct_size", 0},
      {"match_incorrect_size", 3000},
      {"non_match_size", 12},
      {"error", nullptr}}},
    {"mirror",
     {"mirror", "{left}", "{drifted}"},
     0,
     {{"operation", "mirror"},
      {"files_copied", 2},
      {"files_up_to_date", 0},
      {"files_skipped", 0},
      {"entries_deleted", 1},
      {"folders_skipped", 0},
      {"completed", true},
      {"refused", nullptr},
      {"failure", nullptr},
      {"dry_run", false}}},
    {"mirror_up_to_date",
     {"mirror", "{left}", "{same}", "--quiet"},
     0,
     {{"files_copied", 0}, {"files_up_to_date", 2}, {"entries_deleted", 0}}},
    {"mirror_refused",
     {"mirror", "{missing}", "{drifted}"},
     2,
     {{"completed", false}, {"refused", "LEFT not found: {missing}"}, {"failure", nullptr}}},
};

class JsonOutput : public CliTest, public ::testing::WithParamInterface<Case> {};

TEST_P(JsonOutput, IsOneObjectWithEachField)
{
    const Case& c = GetParam();
    // The parameter is const and shared, so --json goes onto a copy.
    std::vector<std::string> arguments = c.arguments;
    arguments.emplace_back("--json");
    const CliRun result = run(arguments);
    EXPECT_EQ(result.status, c.status) << result.err;
    // This has to stop the test: on empty output find() gives npos and size() - 1 wraps round to
    // the same value, so the next check would pass.
    ASSERT_FALSE(result.out.empty());
    EXPECT_EQ(result.out.find('\n'), result.out.size() - 1) << "one line: " << result.out;
    // parse() throws on text before or after the object, which fails the test.
    const json object = json::parse(result.out);
    ASSERT_TRUE(object.is_object());
    // A whole number of seconds must still be written with a fraction, 0.0 and not 0, or it would
    // parse as an integer.
    EXPECT_TRUE(object.at("seconds").is_number_float());
    EXPECT_GE(object.at("seconds").get<double>(), 0.0);
    EXPECT_TRUE(object.at("peak_rss_kib").is_number_integer());
    EXPECT_GT(object.at("peak_rss_kib").get<long long>(), 0);
    for (const auto& [key, value] : c.fields.items()) {
        // Stops here with the key's name, where at() would only throw.
        ASSERT_TRUE(object.contains(key)) << key;
        // Strings may hold placeholders too: "LEFT not found: {missing}" is compared with the real
        // path filled in.
        const json expected = value.is_string() ? json(expand(value.get<std::string>())) : value;
        EXPECT_EQ(object.at(key), expected) << key;
    }
    EXPECT_EQ(object.contains("planned"), false);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cli, JsonOutput, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// An error that ends a check or a count early is in the object too, and on
// standard error for a person reading along.
TEST_F(CliTest, JsonCarriesTheErrorOfAnEarlyEnd)
{
    // The stop is requested before any run starts, so the outcome depends on no timing. A stop
    // source cannot be reset, so all three runs below see it.
    std::stop_source stop;
    stop.request_stop();
    for (const char* command : {"count", "check"}) {
        const CliRun result = run({command, "{left}", "{same}", "--json"}, false, stop.get_token());
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(json::parse(result.out).at("error"), "stopped on request") << command;
        EXPECT_NE(result.err.find("stopped on request"), std::string::npos) << command;
    }
    // A mirror reports the stop under "failure", where count and check use "error"; "refused"
    // stays null.
    const json mirror = json::parse(run({"mirror", "{left}", "{same}", "--json"}, false, stop.get_token()).out);
    EXPECT_EQ(mirror.at("completed"), false);
    EXPECT_EQ(mirror.at("failure"), "stopped on request");
    EXPECT_EQ(mirror.at("refused"), nullptr);
}

} // namespace
} // namespace zembrill_test
