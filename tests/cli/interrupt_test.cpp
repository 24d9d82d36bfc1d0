// SPDX-License-Identifier: Apache-2.0
#include "cli/interrupt.hpp"

#include <chrono>
#include <csignal>
#include <thread>

#include <gtest/gtest.h>

namespace zembrill_test {
namespace {

bool becomes_true(const std::stop_source& stop)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!stop.stop_requested() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    return stop.stop_requested();
}

// Ctrl+C, or a scheduled job being stopped, asks for a stop instead of
// ending the process; the usual handling is back once the watch ends.
TEST(InterruptWatch, SignalAsksForAStop)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        struct sigaction before = {};
        ::sigaction(signal, nullptr, &before);
        std::stop_source stop;
        {
            const Cli::InterruptWatch watch(stop);
            ASSERT_EQ(std::raise(signal), 0);
            EXPECT_TRUE(becomes_true(stop)) << signal;
        }
        struct sigaction after = {};
        ::sigaction(signal, nullptr, &after);
        EXPECT_EQ(after.sa_handler, before.sa_handler) << signal;
    }
}

TEST(InterruptWatch, NoSignalNoStop)
{
    std::stop_source stop;
    {
        const Cli::InterruptWatch watch(stop);
    }
    EXPECT_FALSE(stop.stop_requested());
}

} // namespace
} // namespace zembrill_test
