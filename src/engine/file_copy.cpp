// SPDX-License-Identifier: Apache-2.0
#include "engine/file_copy.hpp"

#include <atomic>

namespace FileSync {

std::string temporary_copy_name()
{
    static std::atomic<unsigned> serial{0};
    // A short fixed-length name: a long destination name must not push the
    // temporary name past the file system's limit.
    return ".zembrill-" + std::to_string(serial.fetch_add(1)) + ".tmp";
}

} // namespace FileSync

