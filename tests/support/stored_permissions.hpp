// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>

namespace zembrill_test {

// The permission bits a file set to `bits` reports back. Windows keeps a
// single read-only flag: with the owner's write bit the file reads as
// writable by everyone (0666), without it as read-only (0444).
inline std::filesystem::perms stored_permissions(std::filesystem::perms bits)
{
#ifdef _WIN32
    using std::filesystem::perms;
    const perms read = perms::owner_read | perms::group_read | perms::others_read;
    const perms write = perms::owner_write | perms::group_write | perms::others_write;
    return (bits & perms::owner_write) != perms::none ? read | write : read;
#else
    return bits;
#endif
}

} // namespace zembrill_test
