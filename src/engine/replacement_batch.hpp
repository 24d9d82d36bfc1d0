// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/folder.hpp"
#include "core/open_files.hpp"
#include "engine/storage_release.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace FileSync {

// The error of a replacement whose old copy could not be moved aside: the
// old copy stays, the new one is dropped, and the hook has said why.
std::error_code set_aside_refused();

// New copies that are to replace older ones, complete, each waiting in its
// temporary file beside its target. The old copy is traded for the new one
// only once the new one is on the device: the batch puts the copy's file
// system on the device once (one syncfs for many files, where one flush per
// file would cost more than the copying), then renames each over its
// target. At every moment one of the two copies is whole on the disk.
class ReplacementBatch {
public:
    // Told of each replacement that could not be made: the old copy stays,
    // the temporary file is removed.
    using Failed = std::function<void(const std::string& source, const std::string& destination,
                                      const std::error_code& error, std::uint64_t size)>;

    // Asked once a new copy is on the device, just before it takes the old
    // copy's place: moves the old copy aside (into the versions). False
    // keeps the old copy where it is and drops the new one; the hook has
    // said why, and `failed` hears of it with set_aside_refused().
    using SetAside = std::function<bool(const FileUtils::Folder& folder, const std::string& target,
                                        const std::string& source, const std::string& destination,
                                        std::uint64_t size)>;

    explicit ReplacementBatch(StorageRelease* release = nullptr) : release_(release) {}
    ~ReplacementBatch();
    ReplacementBatch(const ReplacementBatch&) = delete;
    ReplacementBatch& operator=(const ReplacementBatch&) = delete;

    // A complete copy in `temporary` of the folder `to`, for `target`. When
    // no handle on the folder can be had it goes in place at once, on the
    // device first; the error then says why it could not (the temporary file
    // removed, the old copy kept).
    std::error_code add(const FileUtils::Folder& to, std::string temporary, std::string target, std::string source,
             std::string destination, std::uint64_t size);
    // Enough waits that the next file should not add to it.
    bool full() const;
    bool empty() const { return waiting_.empty(); }
    // On the device, then in place; failures told to `failed`.
    void commit(const Failed& failed = {}) { place(put_on_device(), failed); }
    // The two halves of commit, the first of which may run on another
    // thread while nothing is added: what waits put on the device (the
    // error when it could not be), then each copy in place where that
    // succeeded (`synced` empty), else removed, its old copy kept.
    std::error_code put_on_device() const;
    void place(const std::error_code& synced, const Failed& failed = {});
    // Every replacement from now on moves its old copy aside first.
    void set_aside_with(SetAside hook) { set_aside_ = std::move(hook); }
    // How what waits is put on the device (by default the folder's file
    // system is flushed); a test hands in one that fails.
    using Flush = std::function<std::error_code(const FileUtils::Folder& folder)>;
    void flush_with(Flush flush) { flush_ = std::move(flush); }
    // The old copy `target` of `folder` moved aside, where a hook asks for
    // it (true when there is none).
    bool set_aside(const FileUtils::Folder& folder, const std::string& target, const std::string& source,
                   const std::string& destination, std::uint64_t size) const
    {
        return !set_aside_ || set_aside_(folder, target, source, destination, size);
    }

private:
    struct Waiting {
        std::shared_ptr<const FileUtils::Folder> folder;
        std::string temporary;
        std::string target;
        std::string source;
        std::string destination;
        std::uint64_t size = 0;
    };

    std::error_code flush(const FileUtils::Folder& folder) const
    {
        return flush_ ? flush_(folder) : folder.sync_file_system();
    }

    StorageRelease* release_;
    SetAside set_aside_;
    Flush flush_;
    std::vector<Waiting> waiting_;
    std::vector<std::shared_ptr<const FileUtils::Folder>> folders_;
    // Each folder is a handle held open: the run's two batches take a
    // quarter of the open files the process may have at most.
    const std::size_t most_folders_ = FileUtils::open_file_share(8, 4, 128);
    std::uint64_t bytes_ = 0;
};

} // namespace FileSync
