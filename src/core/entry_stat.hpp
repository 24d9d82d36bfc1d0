// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/entry_info.hpp"

#include <string>

// What entry_info.cpp shares with its platform halves (entry_info_posix.cpp,
// entry_info_windows.cpp).
namespace FileUtils::detail {

// One stat of the path, links followed, as the platform answers it.
EntryInfo stat_path(const std::string& path);

// The path without its trailing separators; a root ("/", "C:\") keeps its own.
std::string without_trailing_separators(std::string path);

// Raises the failure of an entry that is not present.
[[noreturn]] void throw_absent(const EntryInfo& info, const std::string& path);

} // namespace FileUtils::detail
