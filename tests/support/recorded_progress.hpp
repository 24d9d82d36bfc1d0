// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "engine/progress.hpp"

#include <mutex>
#include <vector>

namespace zembrill_test {

// A mirror's progress kept as the facts it was told: the entries left out
// and the entries in hand, for tests that judge what the engine says, not
// how a window words it.
class RecordedProgress : public FileSync::MirrorProgress {
public:
    void measuring() override {}
    void transferring(const FileSync::MirrorFigures&) override {}
    void entry(const FileSync::EntryInHand& entry) override
    {
        std::lock_guard lock(mutex_);
        entries_.push_back(entry);
    }
    void figures(const FileSync::MirrorFigures&) override {}
    void left_out(const FileUtils::Failure& failure) override
    {
        std::lock_guard lock(mutex_);
        left_out_.push_back(failure);
    }

    std::vector<FileUtils::Failure> left_out() const
    {
        std::lock_guard lock(mutex_);
        return left_out_;
    }
    std::vector<FileSync::EntryInHand> entries() const
    {
        std::lock_guard lock(mutex_);
        return entries_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<FileUtils::Failure> left_out_;
    std::vector<FileSync::EntryInHand> entries_;
};

} // namespace zembrill_test
