// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "engine/mirror.hpp"
#include "engine/progress.hpp"

#include <cstdint>

namespace FileSync {

// A run's figures as numbers: what was planned, what was found up to date
// and what was written, with the time each took.
class MirrorTally {
public:
    // The left tree's size and files: what the bars measure against.
    void plan(std::uint64_t bytes, std::int64_t files);
    // A file found up to date.
    void checked(std::uint64_t size, double seconds);
    // A file copied in.
    void written(std::uint64_t size, double seconds);
    // A file a dry run would copy: a write without bytes done or time.
    void planned_write(std::uint64_t size);
    // A copy that could not be put in place after all: it no longer counts
    // as written.
    void withdrawn(std::uint64_t size);

    // The figures so far, with `in_hand` bytes of the file being copied, for
    // `in_hand_time` seconds.
    MirrorFigures figures(std::uint64_t in_hand = 0, double in_hand_time = 0) const;
    // The result's files copied, up to date and bytes copied, from these.
    void into(MirrorResult& result) const;

private:
    std::uint64_t bytes_planned_ = 0;
    std::int64_t files_planned_ = 0;
    std::uint64_t bytes_done_ = 0;
    double write_seconds_ = 0;
    std::uint64_t bytes_written_ = 0;
    std::int64_t files_written_ = 0;
    double check_seconds_ = 0;
    std::int64_t files_checked_ = 0;
};

} // namespace FileSync
