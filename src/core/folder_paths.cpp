// SPDX-License-Identifier: Apache-2.0
#include "core/folder.hpp"
#include "core/path_text.hpp"

namespace FileUtils {
namespace {

// Answers what a path names by opening its parent folder and asking for the last name inside it; a
// path without such a name, like "/" or "..", is opened itself. Plain absence leaves the kind
// missing with no error, while other failures travel in the answer. A per-thread counter tallies
// the questions asked through Folder's stat and open_child.
bool absence(const std::error_code& error)
{
    return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
}

thread_local std::uint64_t entry_questions = 0;

} // namespace

std::uint64_t entry_questions_on_this_thread()
{
    return entry_questions;
}

void note_entry_question()
{
    ++entry_questions;
}

EntryStat stat_path(const std::string& path, bool follow)
{
    EntryStat answer;
    const ParentAndName at = parent_and_name(path);
    std::error_code error;
    if (at.name.empty() || at.name == "." || at.name == "..") {
        // A root, or a name only the path itself can spell: asked as a folder.
        const Folder folder = Folder::open(path, follow, error);
        if (folder) {
            answer.kind = EntryKind::folder;
            answer.id = folder.identity();
        } else if (!absence(error)) {
            answer.error = error;
        }
        return answer;
    }
    const Folder parent = Folder::open(at.parent, true, error);
    if (!parent) {
        if (!absence(error)) {
            answer.error = error;
        }
        return answer;
    }
    answer = parent.stat(at.name, follow);
    // A trailing separator insists on a folder: "notes.txt/" on a file gives an empty answer,
    // while a link keeps its own answer if it leads to a folder.
    if (ends_with_separator(path) && answer.kind != EntryKind::folder &&
        !(answer.kind == EntryKind::link && parent.stat(at.name, true).kind == EntryKind::folder)) {
        return EntryStat{};
    }
    return answer;
}

bool exists(const std::string& path)
{
    // Links are followed, so on POSIX a dangling link does not exist.
    return stat_path(path, true).kind != EntryKind::missing;
}

} // namespace FileUtils
