// SPDX-License-Identifier: Apache-2.0
#include "cli/interrupt.hpp"

#include <atomic>

#include <windows.h>

namespace Cli {
namespace {

struct Targets {
    std::stop_source source;
    std::stop_source now;
};

std::atomic<Targets*> target{nullptr};

// The system calls this on a thread of its own.
BOOL WINAPI on_control(DWORD kind)
{
    if (kind != CTRL_C_EVENT && kind != CTRL_BREAK_EVENT) {
        return FALSE; // closing the console or logging off: the usual ending
    }
    Targets* targets = target.load();
    if (targets == nullptr) {
        return FALSE;
    }
    // The first asks for a stop after the file in hand, any later one for a stop now.
    if (!targets->source.request_stop()) {
        targets->now.request_stop();
    }
    return TRUE;
}

} // namespace

struct InterruptWatch::State {
    Targets targets;
};

InterruptWatch::InterruptWatch(std::stop_source source, std::stop_source now) : state_(std::make_unique<State>())
{
    state_->targets = {std::move(source), std::move(now)};
    target = &state_->targets;
    ::SetConsoleCtrlHandler(on_control, TRUE);
}

InterruptWatch::~InterruptWatch()
{
    ::SetConsoleCtrlHandler(on_control, FALSE);
    target = nullptr;
}

} // namespace Cli
