// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/utf8_path.hpp"
#include "engine/mirror_fixture.hpp"
#include "engine/version_store.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zembrill_test {

// The mirror's fixture, run as the window runs it with versions kept in
// right/.zembrill-versions, and a look at what the versions folder holds.
class VersionsTest : public MirrorTest {
protected:
    std::string store() const { return path("right/.zembrill-versions"); }

    FileSync::MirrorOptions window_options(const std::string& item, bool keep = true)
    {
        FileSync::MirrorOptions options;
        options.on_action = [this](const FileSync::PlannedAction& action) {
            actions_.push_back(std::to_string(static_cast<int>(action.kind)) + " " + action.path);
        };
        if (keep) {
            options.versions.folder = store();
            options.versions.prefix = {item};
        }
        return options;
    }

    FileSync::MirrorResult mirror_keeping(const std::string& item, const FileSync::MirrorOptions& options)
    {
        return mirror_of(left(item), right(item), options);
    }

    // Every entry below `relative` as "path" (a folder, with "/") or
    // "path=contents", sorted.
    std::map<std::string, std::string> tree_of(const std::string& relative) const
    {
        std::map<std::string, std::string> entries;
        const std::filesystem::path top = FileUtils::to_path(path(relative));
        for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
            std::string name = FileUtils::to_utf8(entry.path().lexically_relative(top));
            std::replace(name.begin(), name.end(), '\\', '/');
            if (entry.is_directory()) {
                entries[name + "/"] = "";
            } else {
                entries[name] = read_file(relative + "/" + name);
            }
        }
        return entries;
    }

    // The run folders in the versions folder.
    std::vector<std::string> runs() const
    {
        return std::filesystem::exists(FileUtils::to_path(store())) ? names_in("right/.zembrill-versions")
                                                                    : std::vector<std::string>{};
    }

    std::vector<std::string> actions_;
};

} // namespace zembrill_test
