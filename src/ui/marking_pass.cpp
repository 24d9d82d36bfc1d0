// SPDX-License-Identifier: Apache-2.0
#include "ui/marking_pass.hpp"

#include "core/compare.hpp"
#include "core/path_text.hpp"

#include <exception>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using Listing = std::unordered_map<std::string, FileUtils::NamedEntry>;

// A root's names as one listing tells them (none when it cannot be listed).
Listing list_root(const FileUtils::Folder& root)
{
    Listing listing;
    std::vector<FileUtils::NamedEntry> entries;
    // A root that did not open, or whose listing reports an error, leaves the map empty, so
    // listed() answers null for each of its items.
    if (root && !root.list(entries)) {
        listing.reserve(entries.size());
        for (FileUtils::NamedEntry& entry : entries) {
            // The key is copied out before the entry is moved, so the stored entry keeps its own
            // name as well.
            std::string name = entry.name;
            listing.emplace(std::move(name), std::move(entry));
        }
    }
    return listing;
}

// The pointer aims into the map: it holds as long as that listing lives unchanged, which Roots,
// const for the whole pass, ensures.
const FileUtils::NamedEntry* listed(const Listing& listing, const std::string& item)
{
    const auto found = listing.find(item);
    return found == listing.end() ? nullptr : &found->second;
}

// Both roots are opened and listed once for the whole pass: a file item is
// then decided from the listings where they tell its size (Windows), else
// one question per side; never a walk of its whole path.
struct Roots {
    FileUtils::Folder left;
    FileUtils::Folder right;
    // Members are initialised in declaration order, so the folders must stay declared above the
    // listings built from them.
    Listing left_listing = list_root(left);
    Listing right_listing = list_root(right);
};

bool same_on_both_sides(const Roots& roots, const std::string& item, const std::string& left, const std::string& right,
                        const std::stop_token& stop, const FileUtils::SameRule& rule)
{
    try {
        if (roots.left && roots.right) {
            return FileUtils::items_match(roots.left, roots.right, item, listed(roots.left_listing, item),
                                          listed(roots.right_listing, item), stop, nullptr, rule);
        }
        return FileUtils::items_match(left, right, stop, false, {}, nullptr, rule);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

void compare_directories(const MarkingInput& input, UpdateQueue& queue, std::stop_token stop)
{
    using Kind = UpdateMessage::Kind;
    std::error_code error;
    const Roots roots{FileUtils::Folder::open(input.left_root, true, error),
                      FileUtils::Folder::open(input.right_root, true, error)};
    for (const std::string& item : input.items) {
        if (stop.stop_requested()) {
            return;
        }
        const bool on_left = input.left_names.count(item) != 0;
        const bool on_right = input.right_names.count(item) != 0;
        if (on_left && on_right) {
            const bool same = same_on_both_sides(roots, item, FileUtils::join_path(input.left_root, item),
                                                 FileUtils::join_path(input.right_root, item), stop, input.rule);
            queue.push({input.generation, Kind::both, item, same});
        } else if (on_left) {
            queue.push({input.generation, Kind::left, item, FileUtils::is_lock_file(item)});
        } else if (on_right) {
            queue.push({input.generation, Kind::right, item, false});
        }
    }
    if (!stop.stop_requested()) {
        queue.push({input.generation, Kind::done, {}, false});
    }
}
