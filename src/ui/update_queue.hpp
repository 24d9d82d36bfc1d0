// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

// One marking result on its way from the marking pass to the lists.
struct UpdateMessage {
    enum class Kind { both, left, right, done };

    std::uint64_t generation = 0; // the refresh whose rows it marks
    Kind kind = Kind::done;
    std::string item;
    bool same = false;
};

// Thread-safe first-in first-out queue: the marking pass pushes, the
// interface thread takes without waiting.
class UpdateQueue {
public:
    void push(UpdateMessage message)
    {
        std::lock_guard lock(mutex_);
        messages_.push_back(std::move(message));
    }

    std::optional<UpdateMessage> try_pop()
    {
        std::lock_guard lock(mutex_);
        if (messages_.empty()) {
            return std::nullopt;
        }
        UpdateMessage message = std::move(messages_.front());
        messages_.pop_front();
        return message;
    }

private:
    std::mutex mutex_;
    std::deque<UpdateMessage> messages_;
};
