#include "core/tree_walk.hpp"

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
    struct Pending {
        std::string path;
        std::string relative;
    };
    std::vector<Pending> stack{{start, "."}};
    while (!stack.empty()) {
        Pending folder = std::move(stack.back());
        stack.pop_back();
        const auto listing = list_folder(folder.path);
        if (!listing) {
            continue;
        }
        if (!visit(WalkFolder{folder.path, folder.relative, *listing})) {
            return;
        }
        // Pushed in reverse so that they are reached in listing order.
        for (auto it = listing->folders.rbegin(); it != listing->folders.rend(); ++it) {
            if (!it->link) {
                stack.push_back({join_path(folder.path, it->name, style),
                                 child_relative(folder.relative, it->name, style)});
            }
        }
    }
}

} // namespace FileUtils
