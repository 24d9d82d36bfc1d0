// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/folder.hpp"

#include <cstdint>
#include <string>

namespace FileSync {

// What a run folder of the versions holds: every entry below it (files,
// folders and links, the run folder itself left out) and the bytes of its
// files, links not followed. The command line's `versions` and the window's
// end of a run both count this way, so they tell the same number.
struct RunContents {
    std::int64_t entries = 0;
    std::uint64_t bytes = 0;
};

// The run folder `name` of the open versions folder `store`, shown as `path`.
RunContents run_contents(const FileUtils::Folder& store, const std::string& name, const std::string& path);
// The run folder at `path`; nothing when it cannot be opened.
RunContents run_contents(const std::string& path);

} // namespace FileSync
