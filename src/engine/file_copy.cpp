// SPDX-License-Identifier: Apache-2.0
#include "engine/file_copy.hpp"

#include <atomic>
#include <cstdio>
#include <random>

namespace FileSync {
namespace {

// A token drawn once a process: a temporary file left behind by an earlier
// run (a drive pulled, a power cut) never bears a name this run takes, so
// it cannot stand in the way of a copy; the delete pass clears it later.
std::string process_token()
{
    std::random_device source;
    const unsigned value = static_cast<unsigned>(source());
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

} // namespace

std::string temporary_copy_name()
{
    static const std::string token = process_token();
    static std::atomic<unsigned> serial{0};
    // A short name: a long destination name must not push the temporary
    // name past the file system's limit.
    return ".zembrill-" + token + "-" + std::to_string(serial.fetch_add(1)) + ".tmp";
}

} // namespace FileSync
