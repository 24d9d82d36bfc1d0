// SPDX-License-Identifier: Apache-2.0
#include "core/tree_walk.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace FileUtils {

// Lists folders and walks trees depth first through open folders, either one tree or a left tree
// paired with a right one. Both walkers list a folder with list_entries, hand the listing to the
// visitor, then open each subfolder through its open parent and recurse. The identities in above_
// form the chain from the start down to the current folder and stop loops. A false from the
// visitor passes up through the recursion and ends the walk, while a folder that cannot be listed
// or opened is only skipped.
std::string child_relative(const std::string& relative, const std::string& name, PathStyle style)
{
    if (relative == ".") {
        return name;
    }
    return join_path(relative, name, style);
}

std::error_code list_entries(const Folder& folder, FolderListing& listing)
{
    // Emptied before the folder is asked, so a reused listing keeps no old entries even when an
    // error is returned.
    listing.folders.clear();
    listing.files.clear();
    std::vector<NamedEntry> names;
    if (const std::error_code error = folder.list(names)) {
        return error;
    }
    for (NamedEntry& entry : names) {
        EntryKind kind = entry.kind;
        // Here "missing" means that the listing told no kind. The name is first asked about
        // without following it, so that a link still shows as a link.
        if (kind == EntryKind::missing) {
            kind = folder.stat(entry.name, false).kind;
        }
        const bool link = kind == EntryKind::link;
        if (link) {
            // A link is grouped by what it leads to, while the flag taken above still records that
            // it is one; a target that is not a folder puts it among the files.
            kind = folder.stat(entry.name, true).kind;
        }
        (kind == EntryKind::folder ? listing.folders : listing.files).push_back({std::move(entry.name), link});
    }
    return {};
}

void leave_out(FolderListing& listing, const ExcludePatterns* excluded, std::string_view folder_path,
               std::vector<std::string>* dropped)
{
    if (excluded == nullptr || excluded->empty()) {
        return;
    }
    std::string buffer; // kept from name to name
    const auto drop = [&](std::vector<ListedEntry>& group, bool folders) {
        std::erase_if(group, [&](const ListedEntry& entry) {
            buffer.assign(folder_path);
            if (!buffer.empty()) {
                buffer += '/';
            }
            buffer += entry.name;
            const bool out = excluded->excludes(buffer, folders);
            if (out && dropped != nullptr) {
                dropped->push_back(entry.name);
            }
            return out;
        });
    };
    drop(listing.folders, true);
    drop(listing.files, false);
}

std::string pattern_path(std::string_view base, const std::string& relative, PathStyle style)
{
    std::string path(base);
    if (relative != ".") {
        if (!path.empty()) {
            path += '/';
        }
        const std::size_t from = path.size();
        path += relative;
        if (style == PathStyle::windows) {
            std::replace(path.begin() + static_cast<std::ptrdiff_t>(from), path.end(), '\\', '/');
        }
    }
    return path;
}

FolderListing list_path(const std::string& path, std::error_code& error)
{
    FolderListing listing;
    const Folder folder = Folder::open(path, true, error);
    if (folder) {
        error = list_entries(folder, listing);
    }
    return listing;
}

namespace {

class Walker {
public:
    Walker(const WalkVisitor& visit, const WalkOptions& options, PathStyle style)
        : visit_(visit), options_(options), style_(style)
    {
    }

    // False once the visitor ended the walk.
    bool walk(const Folder& folder, const std::string& path, const std::string& relative)
    {
        FolderListing listing;
        if (const std::error_code error = list_entries(folder, listing)) {
            if (options_.unseen) {
                options_.unseen(failure_at(path, error));
            }
            if (relative != ".") {
                incomplete(relative);
            }
            return true;
        }
        if (relative == "." && !options_.left_out.empty()) {
            std::erase_if(listing.folders, [&](const ListedEntry& entry) { return entry.name == options_.left_out; });
        }
        if (options_.excluded != nullptr) {
            leave_out(listing, options_.excluded, pattern_path(options_.excluded_base, relative, style_));
        }
        if (!visit_(WalkFolder{path, relative, listing, folder})) {
            return false;
        }
        above_.push_back(folder.identity());
        for (const ListedEntry& entry : listing.folders) {
            if (entry.link && !options_.follow_links) {
                continue;
            }
            const std::string child_path = join_path(path, entry.name, style_);
            const std::string child_rel = child_relative(relative, entry.name, style_);
            std::error_code error;
            const Folder child = folder.open_child(entry.name, entry.link, child_path, error);
            if (!child) {
                if (options_.unseen && error != std::errc::no_such_file_or_directory) {
                    options_.unseen(failure_at(child_path, error));
                }
                incomplete(child_rel);
                continue;
            }
            if (std::find(above_.begin(), above_.end(), child.identity()) != above_.end()) {
                if (options_.complete != nullptr) {
                    *options_.complete = false; // a loop: its copy is the folder it leads back to
                }
                continue;
            }
            if (!walk(child, child_path, child_rel)) {
                return false;
            }
        }
        above_.pop_back();
        return true;
    }

private:
    void incomplete(const std::string& relative)
    {
        if (options_.complete != nullptr) {
            *options_.complete = false;
        }
        if (options_.unlisted) {
            options_.unlisted(relative);
        }
    }

    // Held by reference: the visitor and the options must outlive the walker, which the walk
    // functions build as a temporary for a single walk.
    const WalkVisitor& visit_;
    const WalkOptions& options_;
    PathStyle style_;
    std::vector<Identity> above_; // the folders above the one being walked: a link to one is a loop
};

class PairWalker {
public:
    PairWalker(const PairVisitor& visit, const PairOptions& options, PathStyle style)
        : visit_(visit), options_(options), style_(style)
    {
    }

    bool walk(const Folder& left, const Folder* right, const std::string& relative)
    {
        FolderListing mine;
        if (const std::error_code error = list_entries(left, mine)) {
            tell_unseen(left.path(), error);
            if (relative != ".") {
                if (options_.complete != nullptr) {
                    *options_.complete = false;
                }
                if (options_.unlisted) {
                    options_.unlisted(relative, right);
                }
            }
            return true;
        }
        FolderListing theirs;
        if (right != nullptr) {
            if (const std::error_code error = list_entries(*right, theirs)) {
                tell_unseen(right->path(), error);
                right = nullptr;
                theirs = {};
            }
        }
        if (relative == "." && !options_.right_left_out.empty()) {
            std::erase_if(theirs.folders, [&](const ListedEntry& entry) { return entry.name == options_.right_left_out; });
        }
        if (options_.excluded != nullptr) {
            const std::string below = pattern_path({}, relative, style_);
            std::vector<std::string> left_excluded;
            leave_out(mine, options_.excluded, below, &left_excluded);
            leave_out(theirs, options_.excluded, below);
            // What stands under a name the left left out is kept, of whatever kind.
            for (std::vector<ListedEntry>* group : {&theirs.folders, &theirs.files}) {
                std::erase_if(*group, [&](const ListedEntry& entry) {
                    return std::find(left_excluded.begin(), left_excluded.end(), entry.name) != left_excluded.end();
                });
            }
        }
        std::unordered_set<std::string_view> right_folders;
        for (const ListedEntry& entry : theirs.folders) {
            if (!entry.link) {
                right_folders.insert(entry.name);
            }
        }
        if (!visit_(PairFolder{relative, left, mine, right, theirs})) {
            return false;
        }
        above_.push_back(left.identity());
        for (const ListedEntry& entry : mine.folders) {
            const std::string child_rel = child_relative(relative, entry.name, style_);
            std::error_code error;
            const Folder left_child =
                left.open_child(entry.name, entry.link, join_path(left.path(), entry.name, style_), error);
            if (!left_child && error != std::errc::no_such_file_or_directory) {
                tell_unseen(join_path(left.path(), entry.name, style_), error);
            }
            if (!left_child || std::find(above_.begin(), above_.end(), left_child.identity()) != above_.end()) {
                if (options_.complete != nullptr) {
                    *options_.complete = false;
                }
                if (!left_child && options_.unlisted) {
                    const Folder right_child = open_right(right, right_folders, entry.name);
                    options_.unlisted(child_rel, right_child ? &right_child : nullptr);
                }
                continue;
            }
            const Folder right_child = open_right(right, right_folders, entry.name);
            if (!walk(left_child, right_child ? &right_child : nullptr, child_rel)) {
                return false;
            }
        }
        above_.pop_back();
        return true;
    }

private:
    Folder open_right(const Folder* right, const std::unordered_set<std::string_view>& folders,
                      const std::string& name) const
    {
        if (right == nullptr || !folders.contains(name)) {
            return {};
        }
        std::error_code error;
        Folder child = right->open_child(name, false, join_path(right->path(), name, style_), error);
        if (!child && error != std::errc::no_such_file_or_directory) {
            tell_unseen(join_path(right->path(), name, style_), error);
        }
        if (child && child.mounted_below(*right)) {
            return {};
        }
        return child;
    }

    void tell_unseen(const std::string& path, const std::error_code& error) const
    {
        if (options_.unseen) {
            options_.unseen(failure_at(path, error));
        }
    }

    const PairVisitor& visit_;
    const PairOptions& options_;
    PathStyle style_;
    std::vector<Identity> above_;
};

} // namespace

void walk_pair(const Folder& left, const Folder* right, const PairVisitor& visit, const PairOptions& options,
               PathStyle style)
{
    PairWalker(visit, options, style).walk(left, right, ".");
}

void walk_tree(const Folder& start, const WalkVisitor& visit, const WalkOptions& options, PathStyle style)
{
    Walker(visit, options, style).walk(start, start.path(), ".");
}

void walk_tree(const std::string& start, const WalkVisitor& visit, const WalkOptions& options, PathStyle style)
{
    std::error_code error;
    const Folder folder = Folder::open(start, true, error);
    // When the start cannot be opened, complete keeps the value the caller gave it.
    if (folder) {
        walk_tree(folder, visit, options, style);
    }
}

} // namespace FileUtils
