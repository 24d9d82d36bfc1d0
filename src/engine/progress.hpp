// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/fs_error.hpp"

#include <cstdint>
#include <string>

namespace FileSync {

struct CountResult;

// What is done to the entry in hand.
enum class EntryVerb {
    checking,        // a file found up to date
    copying,         // a file written, new or in place of an older copy
    deleting,        // a right-hand file or link deleted
    deleting_folder, // a right-hand folder deleted with its contents
    versioning,      // a right-hand entry moved into the versions in place of its deletion
    moving,          // a right-hand entry renamed to where the left now has it, `size` its bytes
};

// The entry in hand: for a file, its source, size and destination; for a
// deletion, the right-hand path as `destination`; for a move, the
// right-hand paths it goes from (`source`) and to.
struct EntryInHand {
    EntryVerb verb = EntryVerb::checking;
    std::string source;
    std::string destination;
    std::uint64_t size = 0;
};

// A mirror's figures so far. The file being copied counts with the bytes
// written of it (and their time) while it goes.
struct MirrorFigures {
    std::uint64_t bytes_planned = 0; // the left tree's size
    std::int64_t files_planned = 0;  // the left tree's files
    std::uint64_t bytes_done = 0;    // checked or copied
    std::int64_t files_done = 0;
    std::uint64_t bytes_written = 0;
    double write_seconds = 0;        // spent copying
    std::int64_t files_checked = 0;  // found up to date
    double check_seconds = 0;        // spent checking
};

// What a mirror tells as it goes, on its own thread. It reports facts; what
// they look like is the front-end's business.
class MirrorProgress {
public:
    virtual ~MirrorProgress() = default;

    // The left tree is being listed and measured.
    virtual void measuring() = 0;
    // Measured: the planned totals are known and the transfer starts.
    virtual void transferring(const MirrorFigures& figures) = 0;
    // The entry in hand, as the run reaches it.
    virtual void entry(const EntryInHand& entry) = 0;
    // The figures after a file, and every few MiB inside a long one.
    virtual void figures(const MirrorFigures& figures) = 0;
    // An entry left out (not copied, not deleted, not entered), and why.
    virtual void left_out(const FileUtils::Failure& failure) = 0;
};

// What a count tells as it goes.
class CountProgress {
public:
    virtual ~CountProgress() = default;

    // The count has started.
    virtual void counting() = 0;
    // The figures so far, every few hundred entries.
    virtual void counted(const CountResult& so_far) = 0;
};

} // namespace FileSync
