// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <stop_token>

namespace Cli {

// For its lifetime, Ctrl+C asks `source` to stop instead of ending the
// process at once, so a run ends after the file in hand with the copy in a
// known state (on POSIX, so does SIGTERM: a scheduled job being stopped). A
// second one asks `now` to stop: the copy in hand stops too, its temporary
// file removed. The usual behaviour comes back afterwards. One at a time
// per process.
class InterruptWatch {
public:
    InterruptWatch(std::stop_source source, std::stop_source now);
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace Cli
