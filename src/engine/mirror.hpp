#pragma once

#include "engine/status_panel.hpp"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

namespace FileSync {

struct MirrorOptions {
    std::ostream* log = nullptr;          // "Skipped: ..." lines; standard output when null
    std::function<double()> clock = {};   // wall-clock seconds; a steady clock when empty
};

struct MirrorResult {
    std::int64_t files_copied = 0;
    std::int64_t files_up_to_date = 0;
    std::int64_t files_skipped = 0;
    std::int64_t folders_skipped = 0; // left folders that could not be listed: nothing below them was deleted
    std::int64_t entries_deleted = 0;
    bool completed = false; // false when a failure or the closing window ended the run early
    std::string failure;    // the system's text of the failure that ended the run
};

// Mirrors the left item onto the right: copies what is missing or differs in
// size, creates missing folders, then deletes what the left does not have.
// A right-hand entry is deleted only when its absence on the left is known
// (the left folder could be listed and the name is not found there), and a
// link is deleted as itself. Ends with the panel reset and the lists refreshed.
MirrorResult sync_directories(const std::string& dir1, const std::string& dir2, StatusPanel& panel,
                              const MirrorOptions& options = {});

} // namespace FileSync
