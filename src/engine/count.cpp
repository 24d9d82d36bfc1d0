// SPDX-License-Identifier: Apache-2.0
#include "engine/count.hpp"

#include "core/entry_info.hpp"
#include "core/folder_listing.hpp"
#include "core/path_text.hpp"
#include "core/size_format.hpp"
#include "core/tree_walk.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace FileSync {
namespace {

using FileUtils::EntryInfo;
using FileUtils::FolderListing;
using FileUtils::ListedEntry;
using FileUtils::Presence;

constexpr std::int64_t update_interval = 123;

// The running count with its display threshold.
class Counter {
public:
    Counter(StatusPanel& panel, std::uint64_t assigned_id) : panel_(panel), assigned_id_(assigned_id) {}

    CountResult result;

    bool superseded()
    {
        if (!result.superseded && (panel_.current_compare_id() != assigned_id_ || panel_.stop_requested())) {
            result.superseded = true;
        }
        return result.superseded;
    }

    // The summary and the bar's maximum change only when the total passes the
    // next multiple of 123, so a large tree costs a few hundred refreshes.
    void update_stats()
    {
        if (result.total() > next_update_) {
            panel_.set_summary(count_summary(result));
            panel_.set_bar_maximum(ProgressBar::files, result.total());
            panel_.flush();
        }
        while (result.total() > next_update_) {
            next_update_ += update_interval;
        }
    }

    void count_present(const EntryInfo& left, const EntryInfo& right)
    {
        if (left.size == right.size) {
            ++result.match_correct;
            result.match_correct_size += left.size;
        } else {
            ++result.match_incorrect;
            result.match_incorrect_size += left.size;
        }
    }

    // A one-sided entry; only files add bytes. One that vanished adds none.
    void count_absent(const FileUtils::FolderHandle& folder, const std::string& name, bool listed_as_folder)
    {
        ++result.non_match;
        if (!listed_as_folder) {
            const EntryInfo info = folder.query(name);
            if (info.presence == Presence::present && info.regular) {
                result.non_match_size += info.size;
            }
        }
    }

    // Another counter's figures, added in one go.
    void add(const CountResult& other)
    {
        result.match_correct += other.match_correct;
        result.match_incorrect += other.match_incorrect;
        result.non_match += other.non_match;
        result.match_correct_size += other.match_correct_size;
        result.match_incorrect_size += other.match_incorrect_size;
        result.non_match_size += other.non_match_size;
    }

private:
    StatusPanel& panel_;
    std::uint64_t assigned_id_;
    std::int64_t next_update_ = 0;
};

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

// What lies on the right only, entry by entry, below a right-hand folder
// (the folder itself not included): folders count without bytes, files with
// their size.
void count_right_only(Counter& counter, const std::string& folder)
{
    FileUtils::walk_tree(folder, [&](const FileUtils::WalkFolder& right) {
        counter.result.non_match += static_cast<std::int64_t>(right.listing.folders.size());
        const FileUtils::FolderHandle files(right.path);
        for (const ListedEntry& entry : right.listing.files) {
            counter.count_absent(files, entry.name, false);
        }
        return true;
    });
}

// The left tree, entry by entry, against the counterpart folders, each side's
// folders listed once: what a right folder holds beyond its left folder is
// counted from the same listing, and added once the left walk is over, so the
// summary's refreshes follow the left entries alone. Returns false when a
// newer count took over.
bool count_tree(Counter& counter, const std::string& dir1, const std::string& dir2)
{
    bool current = true;
    bool root_listed = false;
    Counter extras(counter);
    extras.result = {};
    FileUtils::WalkOptions options{true, nullptr}; // links on the left are followed, as the mirror copies them
    // Below a left folder that cannot be listed, everything on the right is one-sided.
    options.unlisted = [&](const std::string& relative) {
        count_right_only(extras, FileUtils::join_path(dir2, relative));
    };
    FileUtils::walk_tree(dir1, [&](const FileUtils::WalkFolder& folder) {
        root_listed = true;
        const FileUtils::FolderHandle left_folder(folder.path);
        const FileUtils::FolderHandle right_folder(FileUtils::join_path(dir2, folder.relative));
        // Missing or unlistable: nothing there to match.
        const FolderListing other = FileUtils::list_folder(right_folder.path()).value_or(FolderListing{});
        const NameMap other_names = names_of(other);
        const auto count_entry = [&](const ListedEntry& entry, bool is_folder) {
            const auto listed_entry = other_names.find(entry.name);
            const bool listed = listed_entry != other_names.end();
            if (listed && is_folder) {
                if (!listed_entry->second || right_folder.query(entry.name).presence == Presence::present) {
                    ++counter.result.match_correct;
                } else {
                    counter.count_absent(left_folder, entry.name, true);
                }
            } else if (listed) {
                const EntryInfo right_info = right_folder.query(entry.name);
                const EntryInfo left_info = left_folder.query(entry.name);
                if (right_info.presence == Presence::present && left_info.presence == Presence::present) {
                    counter.count_present(left_info, right_info);
                } else {
                    counter.count_absent(left_folder, entry.name, false);
                }
            } else {
                counter.count_absent(left_folder, entry.name, is_folder);
            }
            if (counter.superseded()) {
                return false;
            }
            counter.update_stats();
            return true;
        };
        for (const ListedEntry& entry : folder.listing.folders) {
            if (!count_entry(entry, true)) {
                return current = false;
            }
        }
        for (const ListedEntry& entry : folder.listing.files) {
            if (!count_entry(entry, false)) {
                return current = false;
            }
        }
        // The right folder's own extras; a right-only folder is counted with
        // everything below it.
        std::unordered_set<std::string_view> left_names;
        for (const auto* group : {&folder.listing.folders, &folder.listing.files}) {
            for (const ListedEntry& entry : *group) {
                left_names.insert(entry.name);
            }
        }
        for (const ListedEntry& entry : other.folders) {
            if (!left_names.contains(entry.name)) {
                ++extras.result.non_match;
                if (!entry.link) {
                    count_right_only(extras, FileUtils::join_path(right_folder.path(), entry.name));
                }
            }
        }
        for (const ListedEntry& entry : other.files) {
            if (!left_names.contains(entry.name)) {
                extras.count_absent(right_folder, entry.name, false);
            }
        }
        return true;
    }, options);
    if (!current) {
        return false;
    }
    if (!root_listed) {
        count_right_only(extras, dir2); // a left item that is missing: all of the right is one-sided
    }
    counter.add(extras.result);
    return true;
}

} // namespace

std::string count_summary(const CountResult& count)
{
    return std::to_string(count.match_correct) + " fichiers présents et à jour (" +
           FileUtils::size_format(static_cast<double>(count.match_correct_size)) + ")\n" +
           std::to_string(count.match_incorrect) + " fichiers présents et non à jour (" +
           FileUtils::size_format(static_cast<double>(count.match_incorrect_size)) + ")\n" +
           std::to_string(count.non_match) + " fichiers non présents (" +
           FileUtils::size_format(static_cast<double>(count.non_match_size)) + ")";
}

CountResult count_directory_comparison(const std::string& dir1, const std::string& dir2, StatusPanel& panel,
                                       std::uint64_t assigned_id)
{
    Counter counter(panel, assigned_id);
    panel.set_status("Comparaison en cours...");
    panel.flush();

    const EntryInfo left = FileUtils::query_entry(dir1);
    const EntryInfo right = FileUtils::query_entry(dir2);
    const bool both_exist = left.presence == Presence::present && right.presence == Presence::present;
    if (both_exist && left.regular && right.regular) {
        counter.count_present(left, right);
    } else {
        if (both_exist) {
            ++counter.result.match_correct;
        } else {
            ++counter.result.non_match;
        }
        if (!count_tree(counter, dir1, dir2)) {
            return counter.result;
        }
    }
    if (counter.superseded()) {
        return counter.result;
    }
    counter.update_stats();
    panel.set_status(at_rest_status);
    panel.set_summary(count_summary(counter.result));
    panel.flush();
    return counter.result;
}

} // namespace FileSync
