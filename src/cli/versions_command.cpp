// SPDX-License-Identifier: Apache-2.0
#include "cli/command_support.hpp"
#include "cli/commands.hpp"
#include "cli/report.hpp"
#include "core/folder.hpp"
#include "core/fs_error.hpp"
#include "core/path_text.hpp"
#include "engine/run_contents.hpp"
#include "engine/version_store.hpp"
#include "words/failure_text.hpp"

#include <algorithm>
#include <ostream>

namespace Cli {
namespace {

// The versions folder a path names: a right root's .zembrill-versions when
// it holds one, else the folder itself.
std::string versions_folder_of(const std::string& path)
{
    const std::string inside = FileUtils::join_path(path, FileSync::versions_folder_name);
    // The inner folder is asked about without following links, so a link of that name is not taken
    // for the store and `path` itself is used.
    return FileUtils::stat_path(inside, false).kind == FileUtils::EntryKind::folder ? inside : path;
}

// Nothing there, or a file: the sentence says what was looked for and what
// to name instead; any other failure is told in the system's words.
std::string no_store_text(const std::error_code& error, const std::string& folder)
{
    if (error == std::errc::no_such_file_or_directory) {
        return "no versions folder there: " + folder +
               " is not found (name a copy's root folder, or its " + std::string(FileSync::versions_folder_name) +
               " folder)";
    }
    if (error == std::errc::not_a_directory) {
        return "no versions folder there: " + folder + " is a file, not a folder";
    }
    return FileUtils::describe(error, folder);
}

// Counted as the window counts a run it just made.
VersionRun measured(const FileUtils::Folder& store, const std::string& name, const std::string& path)
{
    const FileSync::RunContents contents = FileSync::run_contents(store, name, path);
    return VersionRun{name, contents.entries, contents.bytes};
}

VersionsOutcome list_runs(const std::string& named)
{
    VersionsOutcome outcome;
    outcome.folder = versions_folder_of(named);
    std::error_code error;
    const FileUtils::Folder store = FileUtils::Folder::open(outcome.folder, true, error);
    if (!store) {
        outcome.error = no_store_text(error, outcome.folder);
        return outcome;
    }
    std::vector<FileUtils::NamedEntry> entries;
    if (const std::error_code listing = store.list(entries)) {
        outcome.error = FileUtils::describe(listing, outcome.folder);
        return outcome;
    }
    for (const FileUtils::NamedEntry& entry : entries) {
        if (FileSync::run_folder_time(entry.name) &&
            store.stat(entry.name, false).kind == FileUtils::EntryKind::folder) {
            outcome.runs.push_back(measured(store, entry.name, FileUtils::join_path(outcome.folder, entry.name)));
        }
    }
    // The names sort as the runs' times.
    std::sort(outcome.runs.begin(), outcome.runs.end(),
              [](const VersionRun& a, const VersionRun& b) { return a.name < b.name; });
    return outcome;
}

} // namespace

ExitStatus run_versions(const Invocation& call, const Environment& environment)
{
    // Started before the listing, so that the reported seconds include it.
    const Stopwatch stopwatch;
    const VersionsOutcome outcome = list_runs(call.left);
    if (!outcome.error.empty()) {
        say_error(environment, outcome.error);
    }
    // JSON is written even after a failure, with the error inside it as well as on `err`; plain
    // output is written only on success, so a failed listing leaves `out` empty.
    if (call.json) {
        environment.out << versions_json(outcome, stopwatch.seconds());
    } else if (outcome.error.empty()) {
        environment.out << versions_text(outcome);
    }
    environment.out.flush();
    return outcome.error.empty() ? ExitStatus::done : ExitStatus::ended_early;
}

} // namespace Cli
