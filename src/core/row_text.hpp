// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace FileUtils {

inline constexpr std::string_view same_marker = "\u25A0";      // ■
inline constexpr std::string_view different_marker = "\u25CB"; // ○
inline constexpr std::string_view pending_marker = "...";

// "■ name" when the item counts as the same on both sides, "○ name" otherwise.
std::string format_item(std::string_view label, bool same);

// "... name": the item exists on this side and has not been marked yet.
std::string pending_item(std::string_view label);

// The item name held by a row: everything after the marker and its one space,
// white space included, so " Photos" never turns into another item "Photos".
// An empty row (the item is absent on that side) has no name.
std::optional<std::string> item_name(std::string_view row);

} // namespace FileUtils
