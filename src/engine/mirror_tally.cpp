// SPDX-License-Identifier: Apache-2.0
#include "engine/mirror_tally.hpp"

namespace FileSync {

void MirrorTally::plan(std::uint64_t bytes, std::int64_t files)
{
    bytes_planned_ = bytes;
    files_planned_ = files;
}

void MirrorTally::checked(std::uint64_t size, double seconds)
{
    check_seconds_ += seconds;
    ++files_checked_;
    bytes_done_ += size;
}

void MirrorTally::written(std::uint64_t size, double seconds)
{
    write_seconds_ += seconds;
    bytes_written_ += size;
    ++files_written_;
    bytes_done_ += size;
}

void MirrorTally::planned_write(std::uint64_t size)
{
    ++files_written_;
    bytes_written_ += size;
}

void MirrorTally::withdrawn(std::uint64_t size)
{
    --files_written_;
    bytes_written_ -= size;
}

MirrorFigures MirrorTally::figures(std::uint64_t in_hand, double in_hand_time) const
{
    MirrorFigures figures;
    figures.bytes_planned = bytes_planned_;
    figures.files_planned = files_planned_;
    figures.bytes_done = bytes_done_ + in_hand;
    figures.files_done = files_written_ + files_checked_;
    figures.bytes_written = bytes_written_ + in_hand;
    figures.write_seconds = write_seconds_ + in_hand_time;
    figures.files_checked = files_checked_;
    figures.check_seconds = check_seconds_;
    return figures;
}

void MirrorTally::into(MirrorResult& result) const
{
    result.files_copied = files_written_;
    result.files_up_to_date = files_checked_;
    result.bytes_copied = bytes_written_;
}

} // namespace FileSync
