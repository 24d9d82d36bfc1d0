// SPDX-License-Identifier: Apache-2.0
#include "engine/left_tree.hpp"

#include "core/fs_error.hpp"
#include "core/path_text.hpp"
#include "engine/right_facts.hpp"

#include <algorithm>

namespace FileSync {
namespace {

using FileUtils::EntryKind;
using FileUtils::EntryStat;
using FileUtils::Folder;
using FileUtils::Identity;

class LeftLister {
public:
    LeftLister(LeftTotals& totals, LeftBounds& bounds, const std::stop_token& stop, const FolderListed& listed)
        : totals_(totals), bounds_(bounds), stop_(stop), listed_(listed)
    {
    }

    bool list(const Folder& folder, LeftFolder& node, const LeftFolder* parent = nullptr, std::string_view name = {})
    {
        if (stop_.stop_requested()) {
            return false;
        }
        std::vector<FileUtils::NamedEntry> names;
        if (const std::error_code error = folder.list(names)) {
            node.error = error;
            return true;
        }
        node.listed = true;
        bounds_.listed.insert(folder.identity());
        node.files.reserve(names.size());
        for (FileUtils::NamedEntry& named : names) {
            std::error_code why;
            LeftEntry entry = measure(folder, named, why);
            if (excluded(entry)) {
                node.excluded.push_back(std::move(entry.name));
                ++totals_.excluded;
                continue;
            }
            if (entry.kind == EntryKind::folder) {
                node.folders.push_back(std::move(entry));
            } else {
                if (entry.kind == EntryKind::file) {
                    totals_.bytes += entry.size;
                    ++totals_.files;
                }
                if (why) {
                    node.file_errors.emplace_back(node.files.size(), why);
                }
                node.files.push_back(std::move(entry));
            }
        }
        // The plan holds every entry for the whole run: no room to spare.
        node.files.shrink_to_fit();
        node.folders.shrink_to_fit();
        node.children.resize(node.folders.size());
        if (listed_) {
            listed_(node, parent, name);
        }
        path_.push_back(folder.identity());
        const std::size_t relative_size = relative_.size();
        for (std::size_t i = 0; i < node.folders.size(); ++i) {
            append_name(node.folders[i].name);
            const bool going_on = enter(folder, node, node.folders[i], node.children[i]);
            relative_.resize(relative_size);
            if (!going_on) {
                return false;
            }
        }
        path_.pop_back();
        return true;
    }

private:
    // Whether the patterns leave the entry out, a link to a folder being a folder.
    bool excluded(const LeftEntry& entry)
    {
        if (bounds_.excluded == nullptr || bounds_.excluded->empty()) {
            return false;
        }
        const std::size_t relative_size = relative_.size();
        append_name(entry.name);
        const bool out = bounds_.excluded->excludes(relative_, entry.kind == EntryKind::folder);
        relative_.resize(relative_size);
        return out;
    }

    void append_name(std::string_view name)
    {
        if (!relative_.empty()) {
            relative_ += '/';
        }
        relative_ += name;
    }

    // One question per name at most: the listing's own type spares it for
    // folders; a file needs its size; a link is asked about as what it names.
    static LeftEntry measure(const Folder& folder, FileUtils::NamedEntry& named, std::error_code& why)
    {
        LeftEntry entry{named.name, 0, named.kind, false};
        if (named.kind == EntryKind::folder || named.kind == EntryKind::other) {
            return entry;
        }
        EntryStat answer = folder.stat(named.name, false);
        if (answer.kind == EntryKind::link) {
            entry.link = true;
            answer = folder.stat(named.name, true);
        }
        entry.kind = answer.kind;
        entry.size = answer.kind == EntryKind::file ? answer.size : 0;
        entry.mtime = answer.kind == EntryKind::file ? held_time(answer.mtime) : 0;
        why = answer.error;
        if (answer.kind == EntryKind::missing && !answer.error) {
            // Listed, then gone, or a link whose target is gone: still a
            // name the left holds, which nothing can be read from.
            why = std::make_error_code(std::errc::no_such_file_or_directory);
        }
        return entry;
    }

    bool enter(const Folder& parent, const LeftFolder& parent_node, const LeftEntry& entry, LeftFolder& child)
    {
        std::error_code error;
        const Folder folder =
            parent.open_child(entry.name.str(), true, FileUtils::join_path(parent.path(), entry.name), error);
        if (!folder) {
            child.error = error;
            return true;
        }
        if (std::find(path_.begin(), path_.end(), folder.identity()) != path_.end()) {
            child.error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
            return true;
        }
        if (std::find(bounds_.copy.begin(), bounds_.copy.end(), folder.identity()) != bounds_.copy.end()) {
            child.error = copy_folder_error();
            return true;
        }
        return list(folder, child, &parent_node, entry.name);
    }

    LeftTotals& totals_;
    LeftBounds& bounds_;
    const std::stop_token& stop_;
    const FolderListed& listed_;
    std::vector<Identity> path_; // the folders above the one being listed
    std::string relative_;       // the path below the item of the folder being listed, as patterns see it
};

} // namespace

LeftFolder::LeftFolder() = default;
LeftFolder::~LeftFolder() = default;
LeftFolder::LeftFolder(LeftFolder&&) noexcept = default;
LeftFolder& LeftFolder::operator=(LeftFolder&&) noexcept = default;

std::error_code copy_folder_error()
{
    return FileUtils::RunErrc::copy_reached_from_source;
}

bool list_left_tree(const Folder& item, LeftFolder& tree, LeftTotals& totals, LeftBounds& bounds,
                    const std::stop_token& stop, const FolderListed& listed)
{
    const bool listed_all = LeftLister(totals, bounds, stop, listed).list(item, tree);
    bounds.listed.seal();
    return listed_all;
}

} // namespace FileSync
