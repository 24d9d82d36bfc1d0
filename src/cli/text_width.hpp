// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Cli {

// The columns a UTF-8 text takes on a terminal: wide (East Asian, emoji)
// characters take two, combining marks none, anything else one. Bytes that
// are not valid UTF-8 count one each.
std::size_t columns(std::string_view text);

// The end of `text` that fits in `width` columns, with "..." in front when
// something had to go. Never cuts a character in two.
std::string keep_end(std::string_view text, std::size_t width);

// The start of `text` that fits in `width` columns.
std::string keep_start(std::string_view text, std::size_t width);

} // namespace Cli
