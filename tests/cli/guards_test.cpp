// SPDX-License-Identifier: Apache-2.0
// The guards judged before a mirror's first write, seen from the command
// line: the exit status, the sentence that names the way to allow a mass
// change, the JSON figures; and the log of runs with `log`.
#include "cli_fixture.hpp"
#include "core/folder.hpp"
#include "engine/copy_drive.hpp"
#include "settings/run_log.hpp"
#include "unreadable_file.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/mount.h>
#endif

namespace zembrill_test {
namespace {

using nlohmann::json;

// A copy of 60 files ("many") of which the source ("few") keeps 2: a mirror
// would delete 58 of them.
class CliGuards : public CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        std::vector<Entry> many;
        for (int i = 0; i < 60; ++i) {
            many.push_back({"Photos/p" + std::to_string(i), 4});
        }
        build("many", many);
        build("few", {{"Photos/", 0}, {"Photos/p0", 4}, {"Photos/p1", 4}});
    }
};

struct GuardCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string err; // a text standard error holds; empty: nothing at all
    bool written;    // whether "many" changed
};

std::ostream& operator<<(std::ostream& stream, const GuardCase& c)
{
    return stream << c.name;
}

const std::string mass_refusal = "zembrill-cli: refused: the run would delete 58 and replace 0 of the 60 files in "
                                 "the copy {many}; to allow it, name the most files it may delete or replace with "
                                 "--max-delete N (58 here), or turn the guard off for this run with --no-mass-guard\n";

const GuardCase guard_cases[] = {
    {"refused", {"mirror", "{few}", "{many}"}, 2, mass_refusal, false},
    {"dry_run_refused_the_same", {"mirror", "{few}", "{many}", "--dry-run"}, 2, mass_refusal, false},
    {"quiet_still_says_why", {"mirror", "{few}", "{many}", "--quiet"}, 2, mass_refusal, false},
    {"within_the_limit", {"mirror", "{few}", "{many}", "--max-delete", "58"}, 0, "", true},
    {"above_the_limit", {"mirror", "{few}", "{many}", "--max-delete", "57"}, 2,
     "zembrill-cli: refused: the run would delete 58 and replace 0 of the 60 files in the copy {many}, more than "
     "the limit of 57; to allow it",
     false},
    // --max-delete is a limit of its own: it holds for the smallest runs too.
    {"a_limit_of_nothing", {"mirror", "{left}", "{drifted}", "--max-delete", "0"}, 2, "more than the limit of 0",
     false},
    {"guard_off", {"mirror", "{few}", "{many}", "--no-mass-guard"}, 0, "", true},
};

class MassGuard : public CliGuards, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(MassGuard, ExitsAndSays)
{
    const GuardCase& c = GetParam();
    const auto before = snapshot(path("many"));
    const auto drifted = snapshot(path("drifted"));

    const CliRun result = run(c.arguments);

    EXPECT_EQ(result.status, c.status) << result.err;
    if (c.err.empty()) {
        EXPECT_EQ(result.err, "");
    } else {
        EXPECT_NE(result.err.find(expand(c.err)), std::string::npos) << result.err;
    }
    EXPECT_EQ(snapshot(path("many")) != before, c.written);
    EXPECT_EQ(snapshot(path("drifted")), drifted);
}

INSTANTIATE_TEST_SUITE_P(Cli, MassGuard, ::testing::ValuesIn(guard_cases),
                         [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// A copy drive without room for the run's copies: refused before any write,
// with both figures, as the engine judged them.
TEST_F(CliGuards, ACopyDriveWithoutRoomRefusesWithBothFigures)
{
    build("big", {{"a", 5 * 1024 * 1024}});
    build("small", {});
    if (::mount("tmpfs", path("small").c_str(), "tmpfs", 0, "size=4m") != 0) {
        GTEST_SKIP() << "cannot mount a small file system here";
    }

    const CliRun result = run({"mirror", path("big"), path("small")});
    ::umount2(path("small").c_str(), MNT_DETACH);

    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(result.err.find("zembrill-cli: refused: Not enough space on the copy drive: 5.0Mo needed, 4.0Mo free"),
              std::string::npos)
        << result.err;
}
#endif

TEST_F(CliGuards, TheJsonSaysTheRefusalAndTheFigures)
{
    const CliRun result = run({"mirror", "{few}", "{many}", "--json"});

    EXPECT_EQ(result.status, 2);
    const json report = json::parse(result.out);
    ASSERT_TRUE(report["refused"].is_string());
    EXPECT_EQ(report["refused"].get<std::string>().rfind("the run would delete 58 and replace 0 of the 60 files", 0),
              0U)
        << report["refused"];
    const json& change = report["planned_change"];
    EXPECT_EQ(change["right_files"], 60);
    EXPECT_EQ(change["files_deleted"], 58);
    EXPECT_EQ(change["files_replaced"], 0);
    EXPECT_EQ(change["bytes_to_write"], 0);
    EXPECT_GT(change["bytes_free"].get<std::uint64_t>(), 0U);
    EXPECT_EQ(change["versions"], false);
    EXPECT_EQ(report["completed"], false);
}

TEST_F(CliGuards, ACopyAnotherRunHoldsIsRefused)
{
    std::error_code error;
    const FileUtils::Folder copy = FileUtils::Folder::open(path("drifted"), true, error);
    ASSERT_TRUE(copy) << error.message();
    FileSync::CopyLock other_run;
    ASSERT_EQ(other_run.take(copy), FileSync::CopyLock::Outcome::held);
    const auto before = snapshot(path("drifted"));

    const CliRun result = run({"mirror", "{left}", "{drifted}"});

    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, expand("zembrill-cli: refused: A mirror into {drifted} is already running\n"));
    EXPECT_EQ(snapshot(path("drifted")), before);
}

// A RIGHT the run makes holds nothing to keep: a versions folder inside it
// is made by a later run, when something is first replaced or deleted.
TEST_F(CliGuards, VersionsInsideARightTheRunMakes)
{
    const CliRun first = run({"mirror", "{left}", "{root}/new", "--versions", "{root}/new/.kept"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(snapshot(path("new")), snapshot(path("left")));

    build("left", {{"a.txt", 6}});
    const CliRun second = run({"mirror", "{left}", "{root}/new", "--versions", "{root}/new/.kept"});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(run({"versions", "{root}/new/.kept"}).status, 0);
    EXPECT_EQ(snapshot(path("new/.kept")).size(), 2U) << "the run folder and a.txt's old copy";
}

// The log of runs: each mirror one line beside the settings, shown by `log`.
class CliLog : public CliGuards {
protected:
    void SetUp() override
    {
        CliGuards::SetUp();
        config_ = FileUtils::ConfigLocation{path("settings"), path("settings/directories.json")};
    }

    std::vector<json> logged(std::vector<std::string> arguments = {"log", "--json"})
    {
        const CliRun result = run(arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        const json report = json::parse(result.out);
        EXPECT_EQ(report["log"], path("settings/runs.jsonl"));
        return report["runs"].get<std::vector<json>>();
    }
};

TEST_F(CliLog, EveryMirrorIsLoggedWithHowItEnded)
{
    EXPECT_EQ(run({"log"}).out, "no runs logged in " + path("settings/runs.jsonl") + "\n");
    ASSERT_EQ(run({"mirror", "{left}", "{drifted}"}).status, 0);
    ASSERT_EQ(run({"mirror", "{few}", "{many}"}).status, 2);
    ASSERT_EQ(run({"mirror", "{left}", "{same}", "--dry-run"}).status, 0);

    const std::vector<json> runs = logged();
    ASSERT_EQ(runs.size(), 3U);
    EXPECT_EQ(runs[0]["ending"], "completed");
    EXPECT_EQ(runs[0]["face"], "cli");
    EXPECT_EQ(runs[0]["left"], path("left"));
    EXPECT_EQ(runs[0]["right"], path("drifted"));
    EXPECT_EQ(runs[0]["files_copied"], 2);
    EXPECT_EQ(runs[0]["entries_deleted"], 1);
    EXPECT_EQ(runs[0]["failure"], nullptr);
    EXPECT_EQ(runs[1]["ending"], "refused");
    EXPECT_NE(runs[1]["failure"].get<std::string>().find("--max-delete"), std::string::npos);
    EXPECT_EQ(runs[2]["dry_run"], true);
    EXPECT_EQ(runs[2]["files_up_to_date"], 2);
    EXPECT_LE(runs[0]["started"].get<std::string>(), runs[0]["ended"].get<std::string>());

    // -n: the last runs only, oldest first.
    const std::vector<json> last = logged({"log", "--json", "-n", "2"});
    ASSERT_EQ(last.size(), 2U);
    EXPECT_EQ(last[0]["ending"], "refused");

    const CliRun text = run({"log", "-n", "1"});
    EXPECT_NE(text.out.find("completed (dry run)  cli  " + path("left") + " -> " + path("same") + "\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("  0 copied, 0 deleted, 0 skipped, 2 up to date; ended "), std::string::npos) << text.out;
}

TEST_F(CliLog, EachEntryLeftOutIsLoggedWithItsReason)
{
    const auto unreadable = make_unreadable_file(path("left/stuck"));
    ASSERT_EQ(run({"mirror", "{left}", "{right}"}).status, 1);

    const std::vector<json> runs = logged();
    ASSERT_EQ(runs.size(), 1U);
    EXPECT_EQ(runs[0]["files_skipped"], 1);
    EXPECT_EQ(runs[0]["left_out_count"], 1);
    ASSERT_EQ(runs[0]["left_out"].size(), 1U);
    EXPECT_EQ(runs[0]["left_out"][0]["path"], path("left/stuck"));
    EXPECT_FALSE(runs[0]["left_out"][0]["why"].get<std::string>().empty());

    const CliRun text = run({"log"});
    EXPECT_NE(text.out.find("  left out: " + path("left/stuck") + " ("), std::string::npos) << text.out;
}

// A line cut short (the system stopped while it was written) is passed
// over; the runs around it are shown.
TEST_F(CliLog, ALineThatIsNoRecordIsPassedOver)
{
    ASSERT_EQ(run({"mirror", "{left}", "{same}"}).status, 0);
    {
        std::ofstream log(FileUtils::to_path(path("settings/runs.jsonl")), std::ios::app | std::ios::binary);
        log << "{\"face\": \"cli\", \"started\": \"2027-01-0";
        log << "\n";
    }
    ASSERT_EQ(run({"mirror", "{left}", "{same}"}).status, 0);
    EXPECT_EQ(logged().size(), 2U);
}

} // namespace
} // namespace zembrill_test
