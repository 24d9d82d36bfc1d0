// SPDX-License-Identifier: Apache-2.0
#include "cli/progress_line.hpp"

#include "cli/text_width.hpp"
#include "core/size_format.hpp"

#include <string_view>

namespace Cli {
namespace {

std::string size_text(std::uint64_t bytes)
{
    return FileUtils::size_format(static_cast<double>(bytes));
}

std::string figures(const Progress& progress)
{
    if (!progress.transferring) {
        return progress.phase;
    }
    // Appended piece by piece: GCC 12 sees a possible overlap in the
    // temporaries of "/" + std::string, a false -Wrestrict at -O2 and above.
    std::string text = "files ";
    text += std::to_string(progress.files_done);
    if (progress.files_total > 0) {
        text += '/';
        text += std::to_string(progress.files_total);
    }
    text += "  ";
    text += size_text(progress.bytes_done);
    text += '/';
    text += size_text(progress.bytes_total);
    text += "  ";
    text += FileUtils::size_format(progress.bytes_per_second);
    text += "/s";
    return text;
}

// The verb stays whole; the path gives way from its start, keeping the name.
std::string fit_action(std::string_view action, std::size_t width)
{
    const std::size_t space = action.find(' ');
    if (space == std::string_view::npos || columns(action.substr(0, space + 1)) + 3 > width) {
        return keep_end(action, width);
    }
    const std::string_view verb = action.substr(0, space + 1);
    return std::string(verb) + keep_end(action.substr(space + 1), width - columns(verb));
}

} // namespace

std::string progress_line(const Progress& progress, std::size_t width)
{
    const std::size_t room = width > 1 ? width - 1 : 0;
    std::string line = progress.stopping ? "stopping after the file in hand...  " : "";
    line += figures(progress);
    const std::string_view action = std::string_view(progress.action).substr(0, progress.action.find('\n'));
    if (!action.empty()) {
        line += "  ";
    }
    const std::size_t used = columns(line);
    if (used >= room) {
        return keep_start(line, room);
    }
    constexpr std::size_t shortest_action = 12; // less than this says nothing
    const std::size_t left = room - used;
    if (!action.empty() && left >= shortest_action) {
        line += fit_action(action, left);
    } else if (!action.empty()) {
        line.resize(line.size() - 2);
    }
    return line;
}

} // namespace Cli
