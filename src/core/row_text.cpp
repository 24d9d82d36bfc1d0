// SPDX-License-Identifier: Apache-2.0
#include "core/row_text.hpp"

#include <array>

namespace FileUtils {

// Builds comparison rows as marker, one space and label, and takes the label back out by testing
// the same three markers, so writer and reader must keep to one layout.
std::string format_item(std::string_view label, bool same)
{
    std::string row(same ? same_marker : different_marker);
    row += ' ';
    row += label;
    return row;
}

std::string pending_item(std::string_view label)
{
    std::string row(pending_marker);
    row += ' ';
    row += label;
    return row;
}

std::optional<std::string> item_name(std::string_view row)
{
    constexpr std::array<std::string_view, 3> markers{pending_marker, same_marker, different_marker};
    for (const std::string_view marker : markers) {
        // The row must be longer than marker plus space: "... " alone has 4 characters, not more
        // than 4, and so gives no name.
        if (row.size() > marker.size() + 1 && row.substr(0, marker.size()) == marker &&
            row[marker.size()] == ' ') {
            return std::string(row.substr(marker.size() + 1));
        }
    }
    return std::nullopt;
}

} // namespace FileUtils
