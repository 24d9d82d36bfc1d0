// SPDX-License-Identifier: Apache-2.0
#include "cli/interrupt.hpp"

#include <atomic>

#include <windows.h>

namespace Cli {
namespace {

std::atomic<std::stop_source*> target{nullptr};

// The system calls this on a thread of its own.
BOOL WINAPI on_control(DWORD kind)
{
    if (kind != CTRL_C_EVENT && kind != CTRL_BREAK_EVENT) {
        return FALSE; // closing the console or logging off: the usual ending
    }
    std::stop_source* source = target.load();
    if (source == nullptr) {
        return FALSE;
    }
    source->request_stop();
    return TRUE;
}

} // namespace

struct InterruptWatch::State {
    std::stop_source source;
};

InterruptWatch::InterruptWatch(std::stop_source source) : state_(std::make_unique<State>())
{
    state_->source = std::move(source);
    target = &state_->source;
    ::SetConsoleCtrlHandler(on_control, TRUE);
}

InterruptWatch::~InterruptWatch()
{
    ::SetConsoleCtrlHandler(on_control, FALSE);
    target = nullptr;
}

} // namespace Cli
