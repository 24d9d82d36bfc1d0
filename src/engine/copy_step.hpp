#pragma once

#include "engine/status_panel.hpp"

#include <cstdint>
#include <string>

namespace FileSync {

struct CopyStep {
    bool copied = false;
    std::uint64_t source_size = 0; // measured once for the whole step
};

// Copies `source` onto `destination` unless the destination exists with the
// same size, showing a green "Checking" or a red "Copying" line. Throws
// FileUtils::FsError.
CopyStep copy_if_different(const std::string& source, const std::string& destination, StatusPanel& panel);

// True if it copied, false if the destination was found up to date.
bool compare_and_copy_files(const std::string& source, const std::string& destination, StatusPanel& panel);

} // namespace FileSync
