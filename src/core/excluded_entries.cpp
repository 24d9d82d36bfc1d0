// SPDX-License-Identifier: Apache-2.0
#include "core/excluded_entries.hpp"

#include "core/path_text.hpp"

#include <system_error>
#include <vector>

namespace FileUtils {
namespace {

// What a right-hand folder holds, each entry with its kind; false where it
// is not a folder there (gone, a link, a file) or another mount's, with
// `unreadable` telling a folder there that could not be read.
bool entries_of(const Folder& parent, const std::string& name, std::vector<NamedEntry>& entries, Folder& folder,
                bool& unreadable)
{
    std::error_code error;
    folder = parent.open_child(name, false, join_path(parent.path(), name), error);
    unreadable = false;
    if (!folder) {
        unreadable = error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory &&
                     error != std::errc::too_many_symbolic_link_levels;
        return false;
    }
    if (folder.mounted_below(parent)) {
        return false;
    }
    if (folder.list(entries)) {
        unreadable = true;
        return false;
    }
    for (NamedEntry& entry : entries) {
        if (entry.kind == EntryKind::missing) {
            entry.kind = folder.stat(entry.name, false).kind;
        }
    }
    return true;
}

// Adds to `holding` the folders of `folder` (at `relative`), itself
// included, that hold what the patterns name; returns whether it does.
bool collect_holding(const Folder& folder, const ExcludePatterns& excluded, const std::string& relative,
                     std::unordered_set<std::string>& holding)
{
    std::vector<NamedEntry> entries;
    bool holds = false;
    if (folder.list(entries)) {
        holds = true; // nothing is known of it
    }
    for (NamedEntry& entry : entries) {
        if (entry.kind == EntryKind::missing) {
            entry.kind = folder.stat(entry.name, false).kind;
        }
        const std::string below = entry_path(relative, entry.name);
        if (excludes_entry(excluded, below, entry.kind)) {
            holds = true;
        } else if (entry.kind == EntryKind::folder) {
            std::error_code error;
            const Folder child = folder.open_child(entry.name, false, join_path(folder.path(), entry.name), error);
            if (child ? !child.mounted_below(folder) && collect_holding(child, excluded, below, holding)
                      : error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory &&
                            error != std::errc::too_many_symbolic_link_levels) {
                holds = true;
            }
        }
    }
    if (holds) {
        holding.insert(relative);
    }
    return holds;
}

} // namespace

std::unordered_set<std::string> folders_holding_excluded(const Folder& folder, const ExcludePatterns& excluded,
                                                         const std::string& relative)
{
    std::unordered_set<std::string> holding;
    collect_holding(folder, excluded, relative, holding);
    return holding;
}

bool excludes_entry(const ExcludePatterns& excluded, std::string_view relative, EntryKind kind)
{
    if (kind == EntryKind::link) {
        return excluded.excludes(relative, true) || excluded.excludes(relative, false);
    }
    return excluded.excludes(relative, kind == EntryKind::folder);
}

bool holds_excluded(const Folder& parent, const std::string& name, const ExcludePatterns& excluded,
                    const std::string& relative)
{
    std::vector<NamedEntry> entries;
    Folder folder;
    bool unreadable = false;
    if (!entries_of(parent, name, entries, folder, unreadable)) {
        return unreadable;
    }
    std::string below;
    for (const NamedEntry& entry : entries) {
        below = entry_path(relative, entry.name);
        if (excludes_entry(excluded, below, entry.kind) ||
            (entry.kind == EntryKind::folder && holds_excluded(folder, entry.name, excluded, below))) {
            return true;
        }
    }
    return false;
}

bool only_excluded(const Folder& parent, const std::string& name, const ExcludePatterns& excluded,
                   const std::string& relative)
{
    std::vector<NamedEntry> entries;
    Folder folder;
    bool unreadable = false;
    if (!entries_of(parent, name, entries, folder, unreadable)) {
        return false;
    }
    std::string below;
    for (const NamedEntry& entry : entries) {
        below = entry_path(relative, entry.name);
        if (!excludes_entry(excluded, below, entry.kind) &&
            !(entry.kind == EntryKind::folder && only_excluded(folder, entry.name, excluded, below))) {
            return false; // the mirror deletes it
        }
    }
    return !entries.empty();
}

} // namespace FileUtils
