// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "engine/count.hpp"
#include "engine/mirror.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Cli {

// The writes a mirror decided on, by kind.
struct PlannedTotals {
    std::int64_t copy = 0;
    std::int64_t replace = 0;
    std::int64_t create = 0;
    std::int64_t remove = 0;
    std::int64_t version = 0; // entries moved into the versions in place of a deletion or a replacement
    std::int64_t move = 0;    // right-hand entries renamed to where the left has them
    std::uint64_t copy_bytes = 0;
    std::uint64_t replace_bytes = 0;

    void add(const FileSync::PlannedAction& action);
};

struct MirrorOutcome {
    FileSync::MirrorResult result;
    PlannedTotals planned;
    bool dry_run = false;
    bool stopped = false; // a stop request ended it
    std::string failure;  // the refusal or failure that ended it, as the terminal says it
    const char* compare = "size"; // the rule that ran, as --compare spells it
    std::vector<std::string> exclude; // the patterns in force, as given
};

struct CountOutcome {
    FileSync::CountResult result;
    std::string error; // what ended the count early
    std::string root_missing; // a root that is not there (the figures are still given)
    const char* compare = "size"; // the rule that ran, as --compare spells it
};

// One run folder of a versions folder: what it holds.
struct VersionRun {
    std::string name;         // the run's start, "2026-12-15 143005"
    std::int64_t entries = 0; // files, folders and links below it
    std::uint64_t bytes = 0;  // of its files
};

struct VersionsOutcome {
    std::string folder;           // the versions folder listed
    std::vector<VersionRun> runs; // oldest first
    std::string error;            // why it could not be listed
};

struct CheckOutcome {
    std::optional<bool> identical; // none when the check could not end
    std::string error;
    // What the check could not see, which made the trees differ (a folder
    // that could not be listed, an entry that could not be asked about).
    FileUtils::Failure unseen;
    const char* compare = "size"; // the rule that ran, as --compare spells it
};

// "copy a/b.txt (1.0Ko)", "replace ...", "create a/", "delete a/c",
// "version a/c" (moved into the versions), "move a/c -> b/c": the path
// relative to RIGHT, or as built when it lies elsewhere.
std::string planned_line(const FileSync::PlannedAction& action, const std::string& right);
// The dry run's closing line; it names the rule when that is not sizes
// alone, and the patterns in force with the entries they leave out.
std::string planned_totals_text(const PlannedTotals& planned, const FileSync::PlannedChange& change,
                                std::string_view compare = "size", std::size_t patterns = 0,
                                std::int64_t excluded = 0);
// "1 folder", "2 folders": a number and its noun, singular for one.
std::string counted_text(std::int64_t number, const char* one, const char* many);
// A real run's figures, one "name: value" line each.
std::string mirror_text(const FileSync::MirrorResult& result);
// The count's three lines, in English: entries (the item itself and every
// file and folder below it) up to date, out of date, on one side only, each
// with the size of its files as the window writes sizes.
std::string count_text(const FileSync::CountResult& count);

// Why a run was refused, without the window's "Not mirrored: ": the command
// line says "refused: " itself.
std::string refusal_reason(const std::string& failure);

// One JSON object on one line, with the run's seconds and the process's
// peak resident memory.
std::string mirror_json(const MirrorOutcome& outcome, double seconds);
std::string count_json(const CountOutcome& outcome, double seconds);
std::string check_json(const CheckOutcome& outcome, double seconds);
// One line per run folder, oldest first: "2026-12-15 143005  12 entries  3.4Mo".
std::string versions_text(const VersionsOutcome& outcome);
std::string versions_json(const VersionsOutcome& outcome, double seconds);

} // namespace Cli
