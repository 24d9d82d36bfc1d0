// SPDX-License-Identifier: Apache-2.0
#include "ui/start_roots.hpp"

#include "core/path_text.hpp"

// Chooses the two folders that the window opens with. A usable saved pair wins in choose_roots,
// then come drive letters, while roots_without_drives looks through mount points instead;
// with_saved_settings adds the other saved settings to the result. The disk is reached only
// through the functions passed in.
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
    // usable() must be asked first, because both optionals are dereferenced next.
    if (saved.usable()) {
        return {*saved.left, *saved.right};
    }
    if (drive_roots.size() >= 2) {
        return {drive_roots[0], drive_roots[1]};
    }
    return {"C:\\", "D:\\"};
}

RootPair with_saved_settings(RootPair roots, const FileUtils::SavedPair& saved)
{
    roots.keep_versions = saved.keep_versions;
    roots.ask_mass_change = saved.ask_mass_change;
    roots.compare = saved.compare;
    roots.exclude = saved.exclude;
    roots.exclude_unread = saved.exclude_unread;
    roots.moves = saved.moves;
    roots.settings_problem = saved.problem;
    return roots;
}

// The user's own folders come before "/media", which would otherwise offer "/media/user" itself as
// the drive. The first mount point with a subfolder wins, and its first entry is taken, so the
// order `subfolders` returns decides.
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
    // Reached when no mount point has a subfolder; "/mnt" is returned without checking that it
    // exists.
    return {home, "/mnt"};
}
