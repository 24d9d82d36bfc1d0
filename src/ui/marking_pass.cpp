// SPDX-License-Identifier: Apache-2.0
#include "ui/marking_pass.hpp"

#include "core/compare.hpp"
#include "core/path_text.hpp"

#include <exception>

namespace {

// Both roots are opened once for the whole pass: each item is then one
// question per side, not a walk of its whole path.
struct Roots {
    FileUtils::Folder left;
    FileUtils::Folder right;
};

bool same_on_both_sides(const Roots& roots, const std::string& item, const std::string& left, const std::string& right,
                        const std::stop_token& stop)
{
    try {
        if (roots.left && roots.right) {
            return FileUtils::items_match(roots.left, roots.right, item, stop);
        }
        return FileUtils::items_match(left, right, stop);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

void compare_directories(const MarkingInput& input, UpdateQueue& queue, std::stop_token stop)
{
    using Kind = UpdateMessage::Kind;
    std::error_code error;
    const Roots roots{FileUtils::Folder::open(input.left_root, true, error),
                      FileUtils::Folder::open(input.right_root, true, error)};
    for (const std::string& item : input.items) {
        if (stop.stop_requested()) {
            return;
        }
        const bool on_left = input.left_names.count(item) != 0;
        const bool on_right = input.right_names.count(item) != 0;
        if (on_left && on_right) {
            const bool same = same_on_both_sides(roots, item, FileUtils::join_path(input.left_root, item),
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
