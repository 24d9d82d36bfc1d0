// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/folder.hpp"
#include "core/path_text.hpp"

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace FileSync {

// A right folder facing a left folder, opened from the right item down only
// when something there must be read: most folders of a copy were read
// ahead, and a walk of the plan then opens nothing.
class RightPlace {
public:
    explicit RightPlace(const FileUtils::Folder* item) : folder_(item), tried_(true) {}
    RightPlace(RightPlace& above, std::string name)
        : above_(&above), name_(std::move(name)), relative_(FileUtils::entry_path(above.relative_, name_))
    {
    }

    // Its path below the item, as the user's patterns see it.
    const std::string& relative() const { return relative_; }

    // The names that lead there from the item.
    std::vector<std::string> names() const
    {
        std::vector<std::string> names;
        for (const RightPlace* place = this; place->above_ != nullptr; place = place->above_) {
            names.push_back(place->name_);
        }
        std::reverse(names.begin(), names.end());
        return names;
    }

    // The folder, never through a link nor into another mount; none where
    // it cannot be opened (the copy pass reports it when it comes there).
    const FileUtils::Folder* get()
    {
        if (tried_) {
            return folder_;
        }
        tried_ = true;
        const FileUtils::Folder* above = above_->get();
        if (above == nullptr) {
            return nullptr;
        }
        std::error_code error;
        FileUtils::Folder folder = above->open_child(name_, false, FileUtils::join_path(above->path(), name_), error);
        if (folder && !folder.mounted_below(*above)) {
            own_ = std::move(folder);
            folder_ = &own_;
        }
        return folder_;
    }

private:
    RightPlace* above_ = nullptr;
    std::string name_;
    std::string relative_;
    FileUtils::Folder own_;
    const FileUtils::Folder* folder_ = nullptr;
    bool tried_ = false;
};

} // namespace FileSync
