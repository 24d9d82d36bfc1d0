// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/folder.hpp"

#include <cstdint>
#include <optional>

namespace FileSync {

// One run per copy: a lock on the copy folder that the system itself drops
// when the process ends, however it ends, so nothing is ever left in the
// copy to be cleaned up after a crash. POSIX: flock on a description of its
// own of the open folder; Windows: a named mutex whose name is the folder's
// volume serial and file index. A second lock on the same folder, from this
// process or another, is refused while the first is held.
class CopyLock {
public:
    CopyLock() = default;
    ~CopyLock();
    CopyLock(const CopyLock&) = delete;
    CopyLock& operator=(const CopyLock&) = delete;

    enum class Outcome {
        held,    // this lock holds the folder now (or held it already)
        in_use,  // another run holds it
        unknown, // the file system keeps no locks: the run goes on unguarded
    };
    // Locks `folder` for this lock's life; a lock holds one folder at most,
    // and a second folder is locked only once the first is let go.
    Outcome take(const FileUtils::Folder& folder);
    // Whether it holds the folder `id`.
    bool holds(const FileUtils::Identity& id) const { return held_ && id == id_; }

private:
    void release() noexcept;

    bool held_ = false;
    FileUtils::Identity id_;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

// The bytes an unprivileged writer may still put on the drive that holds
// `folder`; none where the system cannot tell.
std::optional<std::uint64_t> free_bytes(const FileUtils::Folder& folder);

} // namespace FileSync
