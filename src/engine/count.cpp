// SPDX-License-Identifier: Apache-2.0
#include "engine/count.hpp"

#include "engine/count_ahead.hpp"
#include "engine/count_figures.hpp"

#include "core/excluded_entries.hpp"
#include "core/folder.hpp"
#include "core/path_text.hpp"
#include "core/tree_walk.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace FileSync {
namespace {

using FileUtils::FolderListing;
using FileUtils::ListedEntry;

using FileUtils::EntryKind;
using FileUtils::EntryStat;
using FileUtils::Folder;

// A counterpart folder's names, each with whether it is a link: a listed
// name that is no link exists without asking the file system again.
using NameMap = std::unordered_map<std::string_view, bool>;

NameMap names_of(const FolderListing& listing)
{
    NameMap names;
    names.reserve(listing.folders.size() + listing.files.size());
    for (const ListedEntry& entry : listing.folders) {
        names.emplace(entry.name, entry.link);
    }
    for (const ListedEntry& entry : listing.files) {
        names.emplace(entry.name, entry.link);
    }
    return names;
}

} // namespace

bool count_right_only(Counter& counter, const Folder& folder, const std::string& left_out, const std::string& below)
{
    const FileUtils::ExcludePatterns* excluded = counter.rule().excluded;
    const std::unordered_set<std::string> kept = excluded != nullptr && !excluded->empty()
                                                     ? FileUtils::folders_holding_excluded(folder, *excluded, below)
                                                     : std::unordered_set<std::string>{};
    FileUtils::WalkOptions options;
    options.unseen = [&counter](const FileUtils::Failure& failure) { counter.unseen(failure); };
    options.left_out = left_out;
    options.excluded = counter.rule().excluded;
    options.excluded_base = below;
    FileUtils::walk_tree(folder, [&](const FileUtils::WalkFolder& right) {
        for (const ListedEntry& entry : right.listing.folders) {
            if (entry.link || kept.empty() ||
                !kept.contains(FileUtils::entry_path(FileUtils::pattern_path(below, right.relative), entry.name))) {
                ++counter.result.non_match;
            }
        }
        for (const ListedEntry& entry : right.listing.files) {
            counter.count_absent(right.folder, entry.name, false);
        }
        return true;
    }, options);
    return kept.contains(below);
}

namespace {

// A right-hand folder the left lacks, with everything below it: one
// difference itself, unless it holds what the user leaves out.
void count_right_only_child(Counter& counter, const Folder& parent, const std::string& name, const std::string& below)
{
    std::error_code error;
    const std::string path = FileUtils::join_path(parent.path(), name);
    const Folder folder = parent.open_child(name, false, path, error);
    if (!folder) {
        ++counter.result.non_match;
        if (error != std::errc::no_such_file_or_directory) {
            counter.unseen(FileUtils::failure_at(path, error));
        }
        return;
    }
    if (!count_right_only(counter, folder, {}, below)) {
        ++counter.result.non_match;
    }
}

// The left tree, entry by entry, against the counterpart folders, each side's
// folders listed once: what a right folder holds beyond its left folder is
// counted from the same listing, and added once the left walk is over, so the
// summary's refreshes follow the left entries alone. Returns false when a
// newer count took over.
bool count_tree(Counter& counter, const Folder& left, const Folder* right, const std::string& right_left_out)
{
    bool current = true;
    Counter extras(counter);
    extras.result = {};
    FileUtils::PairOptions options;
    options.right_left_out = right_left_out;
    options.excluded = counter.rule().excluded;
    options.unseen = [&counter](const FileUtils::Failure& failure) { counter.unseen(failure); };
    // Below a left folder that cannot be listed, everything on the right is one-sided.
    options.unlisted = [&](const std::string& relative, const Folder* counterpart) {
        if (counterpart != nullptr) {
            count_right_only(extras, *counterpart, {}, FileUtils::pattern_path({}, relative));
        }
    };
    // Links on the left are followed, as the mirror copies them.
    FileUtils::walk_pair(left, right, [&](const FileUtils::PairFolder& folder) {
        // Missing or unlistable: nothing there to match.
        const NameMap other_names = names_of(folder.right_listing);
        const auto count_entry = [&](const ListedEntry& entry, bool is_folder) {
            const auto listed_entry = other_names.find(entry.name);
            const bool listed = listed_entry != other_names.end();
            if (listed && is_folder) {
                if (!listed_entry->second || folder.right->stat(entry.name, true).kind != EntryKind::missing) {
                    ++counter.result.match_correct;
                } else {
                    counter.count_absent(folder.left, entry.name, true);
                }
            } else if (listed) {
                const EntryStat right_info = folder.right->stat(entry.name, true);
                const EntryStat left_info = folder.left.stat(entry.name, true);
                if (right_info.kind != EntryKind::missing && left_info.kind != EntryKind::missing) {
                    counter.count_present(left_info, right_info);
                } else {
                    counter.count_absent(folder.left, entry.name, false);
                }
            } else {
                counter.count_absent(folder.left, entry.name, is_folder);
            }
            if (counter.superseded()) {
                return false;
            }
            counter.update_stats();
            return true;
        };
        for (const ListedEntry& entry : folder.left_listing.folders) {
            if (!count_entry(entry, true)) {
                return current = false;
            }
        }
        for (const ListedEntry& entry : folder.left_listing.files) {
            if (!count_entry(entry, false)) {
                return current = false;
            }
        }
        if (folder.right == nullptr) {
            return true;
        }
        // The right folder's own extras; a right-only folder is counted with
        // everything below it.
        std::unordered_set<std::string_view> left_names;
        for (const auto* group : {&folder.left_listing.folders, &folder.left_listing.files}) {
            for (const ListedEntry& entry : *group) {
                left_names.insert(entry.name);
            }
        }
        for (const ListedEntry& entry : folder.right_listing.folders) {
            if (!left_names.contains(entry.name)) {
                if (entry.link) {
                    ++extras.result.non_match;
                } else {
                    count_right_only_child(extras, *folder.right, entry.name,
                                           FileUtils::entry_path(FileUtils::pattern_path({}, folder.relative), entry.name));
                }
            }
        }
        for (const ListedEntry& entry : folder.right_listing.files) {
            if (!left_names.contains(entry.name)) {
                extras.count_absent(*folder.right, entry.name, false);
            }
        }
        return true;
    }, options);
    if (!current) {
        return false;
    }
    counter.add(extras.result);
    return true;
}

// An item's root as a folder, when it is one; a root that is there but
// cannot be asked about or opened is told as not seen.
FileUtils::Folder open_root(Counter& counter, const std::string& path, const EntryStat& answer)
{
    if (answer.error) {
        counter.unseen(FileUtils::failure_at(path, answer.error));
        return {};
    }
    if (answer.kind != EntryKind::folder) {
        return {};
    }
    std::error_code error;
    FileUtils::Folder folder = FileUtils::Folder::open(path, true, error);
    if (!folder) {
        counter.unseen(FileUtils::failure_at(path, error));
    }
    return folder;
}

} // namespace

CountResult count_directory_comparison(const std::string& dir1, const std::string& dir2, CountProgress& progress,
                                       std::stop_token stop, const std::string& right_left_out,
                                       const FileUtils::TreeReaderOptions& reading, const FileUtils::SameRule& rule)
{
    Counter counter(progress, stop, rule);
    progress.counting();

    const FileUtils::EntryStat left = FileUtils::stat_path(dir1, true);
    const FileUtils::EntryStat right = FileUtils::stat_path(dir2, true);
    const bool both_exist = left.kind != FileUtils::EntryKind::missing && right.kind != FileUtils::EntryKind::missing;
    if (both_exist && left.kind == FileUtils::EntryKind::file && right.kind == FileUtils::EntryKind::file) {
        counter.count_present(left, right);
    } else {
        if (both_exist) {
            ++counter.result.match_correct;
        } else {
            ++counter.result.non_match;
        }
        const FileUtils::Folder left_folder = open_root(counter, dir1, left);
        const FileUtils::Folder right_folder = open_root(counter, dir2, right);
        if (left_folder) {
            std::optional<bool> current;
            if (right_folder) {
                FileUtils::TreeReaderOptions ahead = reading;
                ahead.left_out = right_left_out;
                current = count_tree_ahead(counter, left_folder, right_folder, std::move(ahead), stop);
            }
            if (!current) { // one side, or no thread for the right: one walk of both
                current = count_tree(counter, left_folder, right_folder ? &right_folder : nullptr, right_left_out);
            }
            if (!*current) {
                return counter.result;
            }
        } else if (right_folder) {
            // A left item that is missing, or a file: all of the right is
            // one-sided, but for the versions a mirror keeps there.
            count_right_only(counter, right_folder, right_left_out);
        }
    }
    if (counter.superseded()) {
        return counter.result;
    }
    counter.update_stats();
    return counter.result;
}

} // namespace FileSync
