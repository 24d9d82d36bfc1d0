// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <mutex>
#include <vector>

// What workers hand back to the interface thread: tasks kept in order until
// the view's timer takes them, and none once the window is closing.
class PostedTasks {
public:
    // Keeps `task` for the interface thread, unless the window is closing.
    void post(std::function<void()> task);
    // The tasks posted so far, in order; none once closing.
    std::vector<std::function<void()>> take();
    // From here on nothing is kept and nothing is handed out.
    void close();
    bool closing() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
    bool closing_ = false;
};
