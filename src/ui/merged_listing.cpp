// SPDX-License-Identifier: Apache-2.0
#include "ui/merged_listing.hpp"

#include "core/row_text.hpp"

#include <algorithm>
#include <set>

// Merges two lists of names, in whatever order and with duplicates allowed, into one sorted set of
// rows shared by both sides, with a map from name to row for each side.
MergedListing merge_listing(const std::vector<std::string>& left_names, const std::vector<std::string>& right_names)
{
    // Byte order of UTF-8 text is code point order: case-sensitive, no locale.
    const std::set<std::string> left(left_names.begin(), left_names.end());
    const std::set<std::string> right(right_names.begin(), right_names.end());
    MergedListing listing;
    // A name on both sides comes out once. Left {a, c} and right {b, c} give items a, b, c: the
    // left rows are a, empty, c, and left_indices holds a at 0 and c at 2.
    std::set_union(left.begin(), left.end(), right.begin(), right.end(), std::back_inserter(listing.items));
    for (std::size_t i = 0; i < listing.items.size(); ++i) {
        const std::string& item = listing.items[i];
        const bool on_left = left.count(item) != 0;
        const bool on_right = right.count(item) != 0;
        if (on_left) {
            listing.left_indices.emplace(item, i);
        }
        if (on_right) {
            listing.right_indices.emplace(item, i);
        }
        // Each list gets exactly one row per item, empty or not, so a row number means the same
        // item in items and on both sides.
        listing.left_rows.push_back(on_left ? FileUtils::pending_item(item) : std::string());
        listing.right_rows.push_back(on_right ? FileUtils::pending_item(item) : std::string());
    }
    return listing;
}
