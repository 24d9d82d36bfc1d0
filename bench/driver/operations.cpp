// SPDX-License-Identifier: Apache-2.0
#include "operations.hpp"

#include "core/compare.hpp"
#include "core/folder.hpp"
#include "engine/count.hpp"
#include "engine/mirror.hpp"
#include "ui/panel_writer.hpp"
#include "words/failure_text.hpp"

#include <iostream>

namespace bench {
namespace {

// Translates operation names, vets the two folders and runs the chosen engine call, turning its
// result into pairs of a name and JSON text. run_operation does not look at the paths first, so a
// caller that wants a plain reason for a bad path calls unusable_paths before it. An operation
// that ends early is reported through the failure text, next to the figures it reached.
std::string folder_problem(const char* side, const std::string& path, bool may_be_absent)
{
    const FileUtils::EntryStat info = FileUtils::stat_path(path, true);
    // Tested before the kind, so a path that cannot be read is reported with its reason and not as
    // missing.
    if (info.error) {
        return std::string(side) + " path cannot be read: " + path + " (" + info.error.message() + ")";
    }
    // Only absence is excused by may_be_absent: a file standing where the folder should be is
    // still refused below.
    if (info.kind == FileUtils::EntryKind::missing) {
        return may_be_absent ? std::string() : std::string(side) + " path not found: " + path;
    }
    return info.kind == FileUtils::EntryKind::folder ? std::string() : std::string(side) + " path is not a folder: " + path;
}

std::string number(std::int64_t value)
{
    return std::to_string(value);
}

// A separate overload for unsigned values spares a cast that would turn counts above the signed
// range negative.
std::string number(std::uint64_t value)
{
    return std::to_string(value);
}

} // namespace

// Compares with operation_name, so each word is spelled in one place and case matters: "Check"
// gives nullopt. A new operation has to join this list as well as the switch below.
std::optional<Operation> parse_operation(std::string_view name)
{
    for (const Operation operation : {Operation::check, Operation::count, Operation::mirror}) {
        if (name == operation_name(operation)) {
            return operation;
        }
    }
    return std::nullopt;
}

const char* operation_name(Operation operation)
{
    switch (operation) {
    case Operation::check:
        return "check";
    case Operation::count:
        return "count";
    case Operation::mirror:
        return "mirror";
    }
    return "";
}

// The right side is looked at only when the left one passes, so one problem is reported at a time.
std::string unusable_paths(Operation operation, const std::string& left, const std::string& right)
{
    std::string problem = folder_problem("left", left, false);
    if (problem.empty()) {
        problem = folder_problem("right", right, operation == Operation::mirror);
    }
    return problem;
}

Figures run_operation(Operation operation, const std::string& left, const std::string& right,
                      FileSync::StatusPanel& panel)
{
    Figures figures;
    switch (operation) {
    case Operation::check: {
        const bool identical = FileUtils::are_directories_identical(left, right);
        figures.fields.emplace_back("identical", identical ? "true" : "false");
        break;
    }
    case Operation::count: {
        const FileSync::CountResult count = count_on_panel(left, right, panel, {});
        figures.fields = {{"match_correct", number(count.match_correct)},
                          {"match_incorrect", number(count.match_incorrect)},
                          {"non_match", number(count.non_match)},
                          {"match_correct_size", number(count.match_correct_size)},
                          {"match_incorrect_size", number(count.match_incorrect_size)},
                          {"non_match_size", number(count.non_match_size)}};
        break;
    }
    case Operation::mirror: {
        // "Skipped:" lines go to standard error: the JSON line stays alone on standard output.
        const FileSync::MirrorResult mirror = mirror_on_panel(left, right, panel, {}, &std::cerr);
        figures.fields = {{"files_copied", number(mirror.files_copied)},
                          {"files_up_to_date", number(mirror.files_up_to_date)},
                          {"files_skipped", number(mirror.files_skipped)},
                          {"entries_deleted", number(mirror.entries_deleted)}};
        if (!mirror.completed) {
            figures.failure = mirror.failure ? FileSync::describe(mirror) : "the mirror stopped early";
        }
        break;
    }
    }
    return figures;
}

} // namespace bench
