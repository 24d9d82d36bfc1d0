// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "settings/saved_pair.hpp"

#include <functional>
#include <string>
#include <vector>

struct RootPair {
    std::string left;
    std::string right;
    bool keep_versions = false;        // the "Garder les versions" box as saved
    bool ask_mass_change = true;       // whether a run that would change most of the copy asks first
    // The "Comparer aussi les dates" box as saved: `time` when ticked.
    FileUtils::Compare compare = FileUtils::Compare::size;
    std::vector<std::string> exclude = {}; // the patterns as saved; none when empty
    std::string exclude_unread = {};       // the saved patterns member that could not be read, as it stood
    bool moves = true; // as saved: the window has no box for it, and saves it again as it was
    std::string settings_problem = {}; // a saved setting that could not be taken, shown at start
};

// Drive roots "A:\" to "Z:\" that exist, in letter order.
std::vector<std::string> existing_drive_roots(const std::function<bool(const std::string&)>& exists);

// The saved pair when both roots are there and non-empty; otherwise the first
// two drive roots; with fewer than two, "C:\" and "D:\".
RootPair choose_roots(const FileUtils::SavedPair& saved, const std::vector<std::string>& drive_roots);

// Without drive letters: the home folder on the left, on the right the first
// folder found where removable drives are mounted (/mnt when there is none).
RootPair roots_without_drives(const std::string& home, const std::string& user,
                              const std::function<std::vector<std::string>(const std::string&)>& subfolders);

// The roots this machine starts with when nothing usable is saved, with
// the settings saved beside them.
RootPair start_roots(const FileUtils::SavedPair& saved);
// The roots with the saved settings that go with them.
RootPair with_saved_settings(RootPair roots, const FileUtils::SavedPair& saved);

// Where the folder dialog opens when a side's root does not exist.
std::string dialog_fallback_folder();
