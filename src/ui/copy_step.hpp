// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace FileSync {

// The two-line action text of one file: "{verb} {source} ({size})" and the
// destination below it, behind "   └> ".
std::string copy_line(std::string_view verb, const std::string& source, std::uint64_t size,
                      const std::string& destination);

// The two-line action text of one entry moved on the copy: "Moving {from}"
// and where it goes below it, behind "   └> ".
std::string move_line(const std::string& from, const std::string& to);

} // namespace FileSync
