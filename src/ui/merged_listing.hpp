// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

// The two lists' rows: the union of both roots' items, sorted by code point,
// one item per row and at the same row on both sides.
struct MergedListing {
    std::vector<std::string> items;
    std::vector<std::string> left_rows;  // "... item", or "" where the left lacks it
    std::vector<std::string> right_rows;
    std::unordered_map<std::string, std::size_t> left_indices;
    std::unordered_map<std::string, std::size_t> right_indices;
};

MergedListing merge_listing(const std::vector<std::string>& left_names, const std::vector<std::string>& right_names);
