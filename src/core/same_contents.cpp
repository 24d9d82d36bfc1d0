// SPDX-License-Identifier: Apache-2.0
#include "core/same_contents.hpp"

#include "core/file_reader.hpp"
#include "core/path_text.hpp"

#include <cstring>
#include <memory>

namespace FileUtils {
namespace {

// Large enough that a read costs little beside the bytes it brings, small
// enough that a stop is acted on within a stretch.
constexpr std::size_t stretch = std::size_t{256} << 10;

// Fills `buffer` as far as the file goes: a read may bring fewer bytes
// than asked before the end.
std::size_t fill(FileReader &file, char *buffer, std::error_code &error)
{
    std::size_t filled = 0;
    while (filled < stretch) {
        const std::size_t got = file.read(buffer + filled, stretch - filled, error);
        if (got == 0) {
            break;
        }
        filled += got;
    }
    return filled;
}

} // namespace

bool same_contents(const Folder &left, const std::string &left_name, const Folder &right, const std::string &right_name,
                   const std::stop_token &stop, Failure &unseen, std::atomic<std::uint64_t> *read, bool follow_right)
{
    std::error_code error;
    FileReader mine = FileReader::open(left, left_name, true, error);
    if (!mine) {
        unseen = failure_at(join_path(left.path(), left_name), error);
        return false;
    }
    FileReader theirs = FileReader::open(right, right_name, follow_right, error);
    if (!theirs) {
        unseen = failure_at(join_path(right.path(), right_name), error);
        return false;
    }
    const std::unique_ptr<char[]> mine_bytes(new char[stretch]);
    const std::unique_ptr<char[]> their_bytes(new char[stretch]);
    for (;;) {
        if (stop.stop_requested()) {
            return false;
        }
        const std::size_t got = fill(mine, mine_bytes.get(), error);
        if (error) {
            unseen = failure_at(join_path(left.path(), left_name), error);
            return false;
        }
        const std::size_t their_got = fill(theirs, their_bytes.get(), error);
        if (error) {
            unseen = failure_at(join_path(right.path(), right_name), error);
            return false;
        }
        if (read != nullptr) {
            read->fetch_add(got, std::memory_order_relaxed);
        }
        if (got != their_got || std::memcmp(mine_bytes.get(), their_bytes.get(), got) != 0) {
            return false;
        }
        if (got < stretch) {
            return true; // both ended here
        }
    }
}

} // namespace FileUtils
