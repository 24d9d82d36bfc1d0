// SPDX-License-Identifier: Apache-2.0
#include "cli/interrupt.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace Cli {
namespace {

// A signal handler may do next to nothing: it writes one byte into a pipe,
// and a thread of the watch turns that into the stop request.
int signal_pipe_end = -1;

constexpr char interrupted = 1;
constexpr char closing = 0;

extern "C" void on_signal(int)
{
    const int saved = errno;
    [[maybe_unused]] const ssize_t written = ::write(signal_pipe_end, &interrupted, 1);
    errno = saved;
}

constexpr int watched[] = {SIGINT, SIGTERM};

} // namespace

struct InterruptWatch::State {
    std::stop_source source;
    std::stop_source now;
    int pipe_ends[2] = {-1, -1};
    struct sigaction previous[std::size(watched)] = {};
    std::thread thread;
};

InterruptWatch::InterruptWatch(std::stop_source source, std::stop_source now) : state_(std::make_unique<State>())
{
    state_->source = std::move(source);
    state_->now = std::move(now);
    if (::pipe2(state_->pipe_ends, O_CLOEXEC) != 0) {
        return; // Ctrl+C then ends the process as usual
    }
    try {
        state_->thread = std::thread([state = state_.get()] {
            char byte = closing;
            while (true) {
                const ssize_t got = ::read(state->pipe_ends[0], &byte, 1);
                if (got < 0 && errno == EINTR) {
                    continue;
                }
                if (got != 1 || byte == closing) {
                    return;
                }
                // The first asks for a stop after the file in hand, any later one for a stop now.
                if (!state->source.request_stop()) {
                    state->now.request_stop();
                }
            }
        });
    } catch (const std::system_error&) {
        // No thread to hear the signals: Ctrl+C ends the process as usual.
        ::close(state_->pipe_ends[0]);
        ::close(state_->pipe_ends[1]);
        return;
    }
    signal_pipe_end = state_->pipe_ends[1];
    struct sigaction action = {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(watched); ++i) {
        ::sigaction(watched[i], &action, &state_->previous[i]);
    }
}

InterruptWatch::~InterruptWatch()
{
    if (!state_->thread.joinable()) {
        return;
    }
    for (std::size_t i = 0; i < std::size(watched); ++i) {
        ::sigaction(watched[i], &state_->previous[i], nullptr);
    }
    [[maybe_unused]] const ssize_t written = ::write(state_->pipe_ends[1], &closing, 1);
    state_->thread.join();
    signal_pipe_end = -1;
    ::close(state_->pipe_ends[0]);
    ::close(state_->pipe_ends[1]);
}

} // namespace Cli
