#include "ui/start_roots.hpp"

#include "core/entry_info.hpp"
#include "core/folder_listing.hpp"
#include "core/path_text.hpp"
#include "settings/config_location.hpp"

#include <algorithm>

std::vector<std::string> existing_drive_roots(const std::function<bool(const std::string&)>& exists)
{
    std::vector<std::string> roots;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::string root{letter, ':', '\\'};
        if (exists(root)) {
            roots.push_back(std::move(root));
        }
    }
    return roots;
}

RootPair choose_roots(const FileUtils::SavedPair& saved, const std::vector<std::string>& drive_roots)
{
    if (saved.usable()) {
        return {*saved.left, *saved.right};
    }
    if (drive_roots.size() >= 2) {
        return {drive_roots[0], drive_roots[1]};
    }
    return {"C:\\", "D:\\"};
}

RootPair roots_without_drives(const std::string& home, const std::string& user,
                              const std::function<std::vector<std::string>(const std::string&)>& subfolders)
{
    std::vector<std::string> mount_points;
    if (!user.empty()) {
        mount_points.push_back("/run/media/" + user);
        mount_points.push_back("/media/" + user);
    }
    mount_points.push_back("/media");
    mount_points.push_back("/mnt");
    for (const std::string& mount_point : mount_points) {
        const std::vector<std::string> found = subfolders(mount_point);
        if (!found.empty()) {
            return {home, FileUtils::join_path(mount_point, found.front(), FileUtils::PathStyle::posix)};
        }
    }
    return {home, "/mnt"};
}

namespace {

std::vector<std::string> sorted_subfolders(const std::string& folder)
{
    std::vector<std::string> names;
    if (const auto listing = FileUtils::list_folder(folder)) {
        for (const FileUtils::ListedEntry& entry : listing->folders) {
            names.push_back(entry.name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

RootPair start_roots(const FileUtils::SavedPair& saved)
{
#ifdef _WIN32
    return choose_roots(saved, existing_drive_roots(FileUtils::exists));
#else
    if (saved.usable()) {
        return {*saved.left, *saved.right};
    }
    return roots_without_drives(dialog_fallback_folder(), FileUtils::environment_variable("USER").value_or(""),
                                sorted_subfolders);
#endif
}

std::string dialog_fallback_folder()
{
#ifdef _WIN32
    return "C:\\";
#else
    return FileUtils::environment_variable("HOME").value_or("/");
#endif
}
