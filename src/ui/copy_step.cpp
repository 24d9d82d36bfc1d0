// SPDX-License-Identifier: Apache-2.0
#include "ui/copy_step.hpp"

#include "core/size_format.hpp"

#include <string_view>

namespace FileSync {

// Appends the pieces into one string reserved up front; the extra 32 bytes are for the size text
// and separators, and a longer result would only cost a reallocation.
std::string copy_line(std::string_view verb, const std::string& source, std::uint64_t size,
                      const std::string& destination)
{
    std::string line;
    line.reserve(verb.size() + source.size() + destination.size() + 32);
    line.append(verb)
        .append(" ")
        .append(source)
        .append(" (")
        .append(FileUtils::size_format(static_cast<double>(size)))
        .append(")\n   \u2514> ")
        .append(destination);
    return line;
}

std::string move_line(const std::string& from, const std::string& to)
{
    return "Moving " + from + "\n   \u2514> " + to;
}

} // namespace FileSync
