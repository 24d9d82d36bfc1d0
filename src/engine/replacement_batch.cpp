// SPDX-License-Identifier: Apache-2.0
#include "engine/replacement_batch.hpp"

#include "core/fs_error.hpp"

#include <algorithm>

namespace FileSync {
namespace {

// Few enough that the open folders and the data waiting stay small, many
// enough that one flush serves hundreds of small files.
constexpr std::size_t most_files = 2048;
// 256 MiB. The sum is looked at after a file is added, so one large file may carry it well past
// this.
constexpr std::uint64_t most_bytes = std::uint64_t{256} << 20;

} // namespace

std::error_code set_aside_refused()
{
    return FileUtils::RunErrc::old_copy_not_kept;
}

ReplacementBatch::~ReplacementBatch()
{
    // No callback is given, so a failure here reaches nobody. The StorageRelease passed to the
    // constructor must still be alive at this point.
    commit(); // whatever waits is complete: it goes in place, or stays beside the old copy
}

std::error_code ReplacementBatch::add(const FileUtils::Folder& to, std::string temporary, std::string target,
                           std::string source, std::string destination, std::uint64_t size)
{
    auto held = std::find_if(folders_.begin(), folders_.end(), [&](const auto& folder) {
        return folder->identity() == to.identity();
    });
    std::shared_ptr<const FileUtils::Folder> folder;
    if (held != folders_.end()) {
        folder = *held;
    } else {
        std::error_code error;
        FileUtils::Folder copy = to.duplicate(error);
        if (!copy) {
            // No handle to spare: this one goes in place on its own.
            error = flush(to);
            if (!error && !set_aside(to, target, source, destination, size)) {
                to.remove_file(temporary);
                return set_aside_refused();
            }
            if (!error) {
                error = to.rename(temporary, target);
            }
            if (error) {
                to.remove_file(temporary);
            }
            return error;
        }
        folder = std::make_shared<const FileUtils::Folder>(std::move(copy));
        folders_.push_back(folder);
    }
    bytes_ += size;
    waiting_.push_back({std::move(folder), std::move(temporary), std::move(target), std::move(source),
                        std::move(destination), size});
    return {};
}

bool ReplacementBatch::full() const
{
    return waiting_.size() >= most_files || folders_.size() >= most_folders_ || bytes_ >= most_bytes;
}

std::error_code ReplacementBatch::put_on_device() const
{
    return waiting_.empty() ? std::error_code() : flush(*waiting_.front().folder);
}

void ReplacementBatch::place(const std::error_code& synced, const Failed& failed)
{
    if (waiting_.empty()) {
        return;
    }
    for (const Waiting& copy : waiting_) {
        std::error_code error = synced;
        int held = -1;
        if (!error && !set_aside(*copy.folder, copy.target, copy.source, copy.destination, copy.size)) {
            copy.folder->remove_file(copy.temporary);
            if (failed) {
                failed(copy.source, copy.destination, set_aside_refused(), copy.size);
            }
            continue; // the old copy stays
        }
        if (!error) {
            held = release_ != nullptr ? release_->hold(*copy.folder, copy.target) : -1;
            error = copy.folder->rename(copy.temporary, copy.target);
        }
        if (error) {
            StorageRelease::keep(held);
            copy.folder->remove_file(copy.temporary);
            if (failed) {
                failed(copy.source, copy.destination, error, copy.size);
            }
        } else if (release_ != nullptr) {
            release_->release(held);
        }
    }
    waiting_.clear();
    folders_.clear();
    bytes_ = 0;
}

} // namespace FileSync
