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

} // namespace FileSync
