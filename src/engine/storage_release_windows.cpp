// SPDX-License-Identifier: Apache-2.0
#include "engine/storage_release.hpp"

namespace FileSync {

// Nothing is held on Windows: the deletion gives the storage back itself.
int StorageRelease::hold(const FileUtils::Folder&, const std::string&)
{
    return -1;
}

void StorageRelease::close_handle(int) {}

} // namespace FileSync
