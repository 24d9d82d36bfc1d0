// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "engine/status_panel.hpp"
#include "engine/storage_release.hpp"

#include "core/entry_info.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace FileSync {

struct CopyStep {
    bool copied = false;
    std::uint64_t source_size = 0; // measured once for the whole step
};

// The two-line action text of one file: "{verb} {source} ({size})" and the
// destination below it, behind "   └> ".
std::string copy_line(std::string_view verb, const std::string& source, std::uint64_t size,
                      const std::string& destination);

// Copies `source` onto `destination` unless the destination exists with the
// same size, showing a green "Checking" or a red "Copying" line. Throws
// FileUtils::FsError.
CopyStep copy_if_different(const std::string& source, const std::string& destination, StatusPanel& panel);

// The same step for a file `name` of an open source folder onto the same name
// in an open target folder; `source` and `destination` are the joined paths
// it shows and copies between. With `release`, the storage of a replaced
// destination is given back in the background.
CopyStep copy_if_different(const FileUtils::FolderHandle& source_folder, const FileUtils::FolderHandle& target_folder,
                           const std::string& name, const std::string& source, const std::string& destination,
                           StatusPanel& panel, StorageRelease* release = nullptr);

// True if it copied, false if the destination was found up to date.
bool compare_and_copy_files(const std::string& source, const std::string& destination, StatusPanel& panel);

} // namespace FileSync
