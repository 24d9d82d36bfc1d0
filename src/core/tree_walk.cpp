// SPDX-License-Identifier: Apache-2.0
#include "core/tree_walk.hpp"

#include "core/folder.hpp"

#include <algorithm>
#include <vector>

namespace FileUtils {

std::string child_relative(const std::string& relative, const std::string& name, PathStyle style)
{
    if (relative == ".") {
        return name;
    }
    return join_path(relative, name, style);
}

void walk_tree(const std::string& start, const WalkVisitor& visit, PathStyle style)
{
    walk_tree(start, visit, WalkOptions{}, style);
}

void walk_tree(const std::string& start, const WalkVisitor& visit, const WalkOptions& options, PathStyle style)
{
    struct Pending {
        std::string path;
        std::string relative;
        std::size_t depth = 0;
    };
    const auto incomplete = [&] {
        if (options.complete != nullptr) {
            *options.complete = false;
        }
    };
    // The paths of the folders above the one being visited: a link to any of
    // them would lead the walk round for ever.
    std::vector<std::string> above;
    const auto loops = [&](const std::string& path) {
        const Identity id = identity_of(path);
        return id.known && std::any_of(above.begin(), above.end(),
                                       [&](const std::string& folder) { return identity_of(folder) == id; });
    };
    std::vector<Pending> stack{{start, ".", 0}};
    while (!stack.empty()) {
        Pending folder = std::move(stack.back());
        stack.pop_back();
        above.resize(folder.depth);
        std::error_code error;
        const auto listing = list_folder(folder.path, &error);
        if (!listing) {
            if (folder.depth > 0) {
                incomplete();
                if (options.unlisted) {
                    options.unlisted(folder.relative);
                }
            }
            continue;
        }
        if (!visit(WalkFolder{folder.path, folder.relative, *listing})) {
            return;
        }
        above.push_back(folder.path);
        // Pushed in reverse so that they are reached in listing order.
        for (auto it = listing->folders.rbegin(); it != listing->folders.rend(); ++it) {
            std::string path = join_path(folder.path, it->name, style);
            if (it->link && (!options.follow_links || loops(path))) {
                if (options.follow_links) {
                    incomplete();
                }
                continue;
            }
            stack.push_back({std::move(path), child_relative(folder.relative, it->name, style), folder.depth + 1});
        }
    }
}

} // namespace FileUtils
