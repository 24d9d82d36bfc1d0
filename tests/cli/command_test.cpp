// SPDX-License-Identifier: Apache-2.0
#include "cli_fixture.hpp"
#include "unreadable_file.hpp"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/mount.h>
#endif

namespace zembrill_test {
namespace {

// One command line and what it must give: the exit status, and for each
// stream a text it must contain, or nothing at all when the text is empty.
struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string err;
};

std::ostream& operator<<(std::ostream& stream, const Case& c)
{
    return stream << c.name;
}

const std::string help_line =
    "zembrill-cli mirror LEFT RIGHT [--versions DIR [--keep-days N]] [--max-delete N | --no-mass-guard]\n";
const std::string try_help = "; try zembrill-cli --help\n";

const Case cases[] = {
    // Usage errors: 64 and one line naming the problem.
    {"nothing", {}, 64, "", "zembrill-cli: no command given (mirror, count, check, versions or log)" + try_help},
    {"unknown_command", {"sync", "{left}", "{right}"}, 64, "", "zembrill-cli: unknown command 'sync'"},
    {"no_paths", {"mirror"}, 64, "", "zembrill-cli: mirror needs LEFT and RIGHT" + try_help},
    {"no_right", {"count", "{left}"}, 64, "", "zembrill-cli: count needs RIGHT after LEFT" + try_help},
    {"third_path", {"check", "{left}", "{same}", "{drifted}"}, 64, "", "unexpected argument '"},
    {"unknown_option", {"mirror", "{left}", "{right}", "--fast"}, 64, "", "unknown option '--fast'" + try_help},
    {"dry_run_on_count", {"count", "{left}", "{same}", "--dry-run"}, 64, "", "--dry-run applies to mirror only"},
    {"quiet_on_check", {"check", "{left}", "{same}", "--quiet"}, 64, "", "--quiet applies to mirror only"},
    {"empty_left", {"mirror", "", "{right}"}, 64, "", "zembrill-cli: LEFT is empty" + try_help},
    {"empty_right", {"check", "{left}", ""}, 64, "", "zembrill-cli: RIGHT is empty" + try_help},
    {"versions_without_a_folder", {"mirror", "{left}", "{right}", "--versions"}, 64, "", "--versions needs a folder"},
    {"versions_on_count", {"count", "{left}", "{same}", "--versions", "{root}/v"}, 64, "",
     "--versions applies to mirror only"},
    {"keep_days_alone", {"mirror", "{left}", "{right}", "--keep-days", "5"}, 64, "",
     "--keep-days applies with --versions only"},
    {"keep_days_zero", {"mirror", "{left}", "{right}", "--versions", "{root}/v", "--keep-days", "0"}, 64, "",
     "--keep-days needs a whole number of days, 1 or more, not '0'"},
    {"keep_days_not_a_number", {"mirror", "{left}", "{right}", "--versions", "{root}/v", "--keep-days", "7d"}, 64,
     "", "not '7d'"},
    {"versions_command_two_paths", {"versions", "{right}", "{left}"}, 64, "", "unexpected argument '"},
    {"max_delete_without_a_number", {"mirror", "{left}", "{right}", "--max-delete"}, 64, "",
     "--max-delete needs a number" + try_help},
    {"max_delete_not_a_number", {"mirror", "{left}", "{right}", "--max-delete", "-1"}, 64, "",
     "--max-delete needs a whole number of files, 0 or more, not '-1'"},
    {"max_delete_on_check", {"check", "{left}", "{same}", "--max-delete", "5"}, 64, "",
     "--max-delete applies to mirror only"},
    {"no_mass_guard_on_count", {"count", "{left}", "{same}", "--no-mass-guard"}, 64, "",
     "--no-mass-guard applies to mirror only"},
    {"no_moves_on_check", {"check", "{left}", "{same}", "--no-moves"}, 64, "", "--no-moves applies to mirror only"},
    {"runs_on_mirror", {"mirror", "{left}", "{right}", "-n", "3"}, 64, "", "-n applies to log only"},
    {"no_runs", {"log", "-n", "0"}, 64, "", "-n needs a whole number of runs, 1 or more, not '0'"},
    {"log_with_a_path", {"log", "{right}"}, 64, "", "unexpected argument '"},
    // Help and version win over anything else on the line.
    {"help", {"--help"}, 0, help_line, ""},
    {"help_with_a_command", {"mirror", "{left}", "--bogus", "-h"}, 0, help_line, ""},
    {"version", {"--version"}, 0, std::string("zembrill-cli ") + ZEMBRILL_VERSION + "\n", ""},
    // check: 0 same, 1 different, 2 when LEFT is not there.
    {"check_same", {"check", "{left}", "{same}"}, 0, "same\n", ""},
    {"check_different", {"check", "{left}", "{drifted}"}, 1, "different\n", ""},
    // A RIGHT that is not there is a drive not plugged in, not a copy out of date.
    {"check_right_missing", {"check", "{left}", "{missing}"}, 2, "", "zembrill-cli: RIGHT not found: {missing}\n"},
    {"check_left_missing", {"check", "{missing}", "{same}"}, 2, "", "zembrill-cli: LEFT not found: {missing}\n"},
    {"check_file_items", {"check", "{left}/a.txt", "{same}/a.txt"}, 0, "same\n", ""},
    {"options_before_the_command", {"--json", "check", "{left}", "{same}"}, 0, "\"identical\":true", ""},
    // count: three lines, folders counted as entries, sizes as the window
    // writes them; a missing LEFT is counted as the window counts it, and said.
    {"count_drifted", {"count", "{left}", "{drifted}"}, 0,
     "2 entries present and up to date (--.-)\n1 entry present but out of date (2.9Ko)\n"
     "2 entries on one side only (12.0o)\n",
     ""},
    {"count_left_missing", {"count", "{missing}", "{drifted}"}, 2,
     "0 entries present and up to date (--.-)\n0 entries present but out of date (--.-)\n"
     "4 entries on one side only (17.0o)\n",
     "zembrill-cli: LEFT not found: {missing}\n"},
    {"count_right_missing", {"count", "{left}", "{missing}"}, 2, "entries on one side only",
     "zembrill-cli: RIGHT not found: {missing}\n"},
    // mirror
    {"mirror_up_to_date", {"mirror", "{left}", "{same}"}, 0, "files up to date: 2\n", ""},
    {"mirror_quiet", {"mirror", "{left}", "{drifted}", "--quiet"}, 0, "", ""},
    {"mirror_left_missing", {"mirror", "{missing}", "{drifted}"}, 2, "",
     "zembrill-cli: refused: LEFT not found: {missing}\n"},
    // Kinds first: a file is never the copy of a folder, and never replaces one.
    {"check_file_facing_folder", {"check", "{left}/a.txt", "{drifted}/sub"}, 1, "different\n", ""},
    {"mirror_file_over_folder", {"mirror", "{left}/a.txt", "{drifted}/sub"}, 2, "",
     "is a file and the copy {drifted}/sub is a folder"},
    // RIGHT is made only inside a folder that is there, and the run says so.
    {"mirror_into_missing_drive", {"mirror", "{left}", "{missing}/deeper"}, 2, "",
     "The copy folder {missing}/deeper is not there: is its drive plugged in?"},
    {"mirror_makes_right", {"mirror", "{left}", "{missing}"}, 0, "files copied: 2",
     "Created the copy folder {missing}\n"},
    // A folder goes into a folder: a file where RIGHT or a folder above it
    // must be is named, with what was expected, and nothing is written.
    {"mirror_into_a_file", {"mirror", "{left}", "{drifted}/extra.txt"}, 2, "",
     "zembrill-cli: refused: RIGHT must be a folder: {drifted}/extra.txt is a file\n"},
    {"mirror_below_a_file", {"mirror", "{left}", "{drifted}/extra.txt/copy"}, 2, "",
     "zembrill-cli: refused: RIGHT must be a folder: {drifted}/extra.txt is a file, so "
     "{drifted}/extra.txt/copy cannot be made\n"},
    {"mirror_file_onto_a_file", {"mirror", "{left}/a.txt", "{root}/copy.txt"}, 0, "files copied: 1", ""},
    // The dry run's totals count in English.
    {"dry_run_one_folder", {"mirror", "{left}", "{right}", "--dry-run"}, 0, ", 1 folder to create, ", ""},
    {"dry_run_two_folders", {"mirror", "{left}", "{missing}", "--dry-run"}, 0, ", 2 folders to create, ", ""},
    {"dry_run_no_folder", {"mirror", "{left}", "{drifted}", "--dry-run"}, 0, ", 0 folders to create, ", ""},
    // versions: a path that holds no versions folder says what it wanted.
    {"versions_nowhere", {"versions", "{missing}"}, 2, "",
     "zembrill-cli: no versions folder there: {missing} is not found (name a copy's root folder, or its "
     ".zembrill-versions folder)\n"},
    {"versions_of_a_file", {"versions", "{drifted}/extra.txt"}, 2, "",
     "zembrill-cli: no versions folder there: {drifted}/extra.txt is a file, not a folder\n"},
};

class CommandLine : public CliTest, public ::testing::WithParamInterface<Case> {};

TEST_P(CommandLine, GivesItsStatusAndOutput)
{
    const Case& c = GetParam();
    const auto drifted_before = snapshot(path("drifted"));
    const CliRun result = run(c.arguments);
    EXPECT_EQ(result.status, c.status) << result.err;
    for (const auto& [stream, expected] : {std::pair{&result.out, c.out}, std::pair{&result.err, c.err}}) {
        if (expected.empty()) {
            EXPECT_EQ(*stream, "");
        } else {
            EXPECT_NE(stream->find(expand(expected)), std::string::npos) << *stream;
        }
    }
    if (c.status == 64) {
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
    // Only a mirror that ran may change the right-hand tree.
    if (c.arguments.empty() || c.arguments[0] != "mirror" || c.status != 0) {
        EXPECT_EQ(snapshot(path("drifted")), drifted_before);
    }
}

INSTANTIATE_TEST_SUITE_P(Cli, CommandLine, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTest, MirrorMakesRightACopyOfLeft)
{
    const CliRun result = run({"mirror", "{left}", "{drifted}"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(snapshot(path("drifted")), snapshot(path("left")));
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find("files copied: 2"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("entries deleted: 1"), std::string::npos) << result.out;
    // The same trees are then the same to check.
    EXPECT_EQ(run({"check", "{left}", "{drifted}"}).status, 0);
}

TEST_F(CliTest, MirrorMakesAMissingRight)
{
    const CliRun result = run({"mirror", "{left}", "{right}/copy"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(snapshot(path("right/copy")), snapshot(path("left")));
}

// The copy folder is said to be made when it is, before the run goes on:
// the line about a file skipped inside it comes after it.
TEST_F(CliTest, TheCopyFolderIsToldBeforeWhatFollowsIt)
{
    const auto hold = make_unreadable_file(path("left/sub/locked.bin"));
    const CliRun result = run({"mirror", "{left}", "{missing}"});
    EXPECT_EQ(result.status, 1) << result.err;
    const std::size_t created = result.err.find("Created the copy folder " + path("missing") + "\n");
    const std::size_t skipped = result.err.find("Skipped: ");
    ASSERT_NE(created, std::string::npos) << result.err;
    ASSERT_NE(skipped, std::string::npos) << result.err;
    EXPECT_LT(created, skipped) << result.err;
    EXPECT_EQ(result.err.find("Created the copy folder", created + 1), std::string::npos) << result.err;
}

TEST_F(CliTest, FolderNamedLikeAnOptionAfterDoubleDash)
{
    build("-x", {{"a.txt", 5}, {"sub/", 0}, {"sub/b.bin", 3000}});
    // A relative name is what could be read as an option: run from the tree's folder.
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(FileUtils::to_path(root_));
    const CliRun result = run({"check", "--", "-x", "{same}"});
    std::filesystem::current_path(here);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "same\n");
}

// A file the mirror cannot read: skipped, said on standard error, exit 1,
// and everything else still done.
TEST_F(CliTest, SkippedFileGivesOneAndALineOnStandardError)
{
    const std::string unreadable = path("left/sub/locked.bin");
    const auto hold = make_unreadable_file(unreadable);
    const CliRun result = run({"mirror", "{left}", "{drifted}"});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("Skipped: "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("locked.bin ([Errno "), std::string::npos) << result.err; // and the system's words
    EXPECT_EQ(result.out.find("Skipped"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("files skipped: 1"), std::string::npos) << result.out;
    EXPECT_EQ(read_file("drifted/a.txt").size(), 5U);
    EXPECT_EQ(read_file("drifted/sub/b.bin").size(), 3000U);
}

#ifndef _WIN32
// A run whose only problem is a deletion that failed did not do everything:
// exit 1, never 0. (What the copy holds under a mount point stays.)
TEST_F(CliTest, AFailedDeletionAloneGivesOne)
{
    build("same/extra", {{"keep/", 0}});
    if (::mount("tmpfs", path("same/extra/keep").c_str(), "tmpfs", 0, "size=1m") != 0) {
        GTEST_SKIP() << "cannot mount a file system here";
    }
    const CliRun result = run({"mirror", "{left}", "{same}"});
    ::umount2(path("same/extra/keep").c_str(), MNT_DETACH);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("Skipped: "), std::string::npos) << result.err;
}
#endif

// Ctrl+C asks for a stop: whatever the command, the run ends early with 2
// and says so; a mirror stopped before its first file writes nothing, and
// still tells what it did.
TEST_F(CliTest, StopRequestEndsEveryCommandWithTwo)
{
    std::stop_source stop;
    stop.request_stop();
    const auto before = snapshot(path("drifted"));
    for (const char* command : {"mirror", "count", "check"}) {
        const CliRun result = run({command, "{left}", "{drifted}"}, false, stop.get_token());
        EXPECT_EQ(result.status, 2) << command;
        EXPECT_NE(result.err.find("stopped on request"), std::string::npos) << command << ": " << result.err;
        if (std::string(command) != "mirror") {
            EXPECT_EQ(result.out, "") << command;
        }
    }
    EXPECT_NE(run({"mirror", "{left}", "{drifted}"}, false, stop.get_token()).out.find("files copied: 0"),
              std::string::npos);
    EXPECT_EQ(snapshot(path("drifted")), before);
}

} // namespace
} // namespace zembrill_test
