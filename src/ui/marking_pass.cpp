// SPDX-License-Identifier: Apache-2.0
#include "ui/marking_pass.hpp"

#include "core/compare.hpp"
#include "core/path_text.hpp"

#include <exception>

namespace {

bool same_on_both_sides(const std::string& left, const std::string& right, const std::stop_token& stop)
{
    try {
        return FileUtils::items_match(left, right, stop);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

void compare_directories(const MarkingInput& input, UpdateQueue& queue, std::stop_token stop)
{
    using Kind = UpdateMessage::Kind;
    for (const std::string& item : input.items) {
        if (stop.stop_requested()) {
            return;
        }
        const bool on_left = input.left_names.count(item) != 0;
        const bool on_right = input.right_names.count(item) != 0;
        if (on_left && on_right) {
            const bool same = same_on_both_sides(FileUtils::join_path(input.left_root, item),
                                                 FileUtils::join_path(input.right_root, item), stop);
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
