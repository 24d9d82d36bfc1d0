// SPDX-License-Identifier: Apache-2.0
#include "engine/storage_release.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace FileSync {

// A path-only descriptor keeps the file's blocks until it is closed, yet
// lets nothing read or write it.
int StorageRelease::hold(const FileUtils::Folder& folder, const std::string& name)
{
    return ::openat(folder.native(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
}

void StorageRelease::close_handle(int handle)
{
    if (handle >= 0) {
        ::close(handle);
    }
}

} // namespace FileSync
