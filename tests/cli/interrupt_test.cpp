// SPDX-License-Identifier: Apache-2.0
#include "cli/interrupt.hpp"
#include "cli/progress_panel.hpp"
#include "cli/run.hpp"
#include "cli_fixture.hpp"

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <streambuf>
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
// ending the process; a second one asks for a stop now. The usual handling
// is back once the watch ends.
TEST(InterruptWatch, SignalsAskForAStopThenAStopNow)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        struct sigaction before = {};
        ::sigaction(signal, nullptr, &before);
        std::stop_source stop;
        std::stop_source now;
        {
            const Cli::InterruptWatch watch(stop, now);
            ASSERT_EQ(std::raise(signal), 0);
            EXPECT_TRUE(becomes_true(stop)) << signal;
            EXPECT_FALSE(now.stop_requested()) << signal;
            ASSERT_EQ(std::raise(signal), 0);
            EXPECT_TRUE(becomes_true(now)) << signal;
        }
        struct sigaction after = {};
        ::sigaction(signal, nullptr, &after);
        EXPECT_EQ(after.sa_handler, before.sa_handler) << signal;
    }
}

TEST(InterruptWatch, NoSignalNoStop)
{
    std::stop_source stop;
    std::stop_source now;
    {
        const Cli::InterruptWatch watch(stop, now);
    }
    EXPECT_FALSE(stop.stop_requested());
    EXPECT_FALSE(now.stop_requested());
}

// Standard error as a test sees it: what was written, and a hook called
// after each write, on the writing thread.
class HookedError : public std::streambuf {
public:
    std::function<void(const std::string& written)> hook;
    std::string text;

protected:
    int overflow(int c) override
    {
        if (c != traits_type::eof()) {
            text.push_back(static_cast<char>(c));
            call();
        }
        return c;
    }
    std::streamsize xsputn(const char* data, std::streamsize size) override
    {
        text.append(data, static_cast<std::size_t>(size));
        call();
        return size;
    }

private:
    void call()
    {
        if (hook) {
            hook(text);
        }
    }
};

// Two Ctrl+C during the copy of a long file, through the program's own
// watch: the first is told at once, the second stops the copy in hand with
// the earlier copy whole and no temporary file, and the run ends with 2.
TEST_F(CliTest, TwoInterruptsStopTheCopyInHand)
{
    build("films", {});
    {
        std::ofstream out(FileUtils::to_path(path("films/video.mkv")), std::ios::binary);
        const std::string block(std::size_t{1} << 20, 'v');
        for (int i = 0; i < 24; ++i) {
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    build("copy", {{"video.mkv", 1000}});
    std::stop_source stop;
    std::stop_source now;
    const Cli::InterruptWatch watch(stop, now);
    std::ostringstream out;
    HookedError buffer;
    std::ostream err(&buffer);
    const std::thread::id run_thread = std::this_thread::get_id();
    bool interrupted = false;
    buffer.hook = [&](const std::string& written) {
        // The line names the long file: its copy starts now. Ctrl+C twice.
        if (!interrupted && std::this_thread::get_id() == run_thread &&
            written.find("Copying") != std::string::npos && written.find("video.mkv") != std::string::npos) {
            interrupted = true;
            std::raise(SIGINT);
            ASSERT_TRUE(becomes_true(stop));
            std::raise(SIGINT);
            ASSERT_TRUE(becomes_true(now));
        }
    };
    std::atomic<int> ticks{0}; // every reading a second later: every change is drawn
    const Cli::Environment environment{out, err, true, 200, stop.get_token(), now.get_token(),
                                       [&ticks] { return static_cast<double>(++ticks); }};
    const int status = Cli::run({"mirror", path("films"), path("copy")}, environment);
    EXPECT_TRUE(interrupted);
    EXPECT_EQ(status, 2);
    EXPECT_NE(buffer.text.find(std::string(Cli::stop_notice) + "\n"), std::string::npos) << buffer.text;
    EXPECT_NE(buffer.text.find("stopped on request at once"), std::string::npos) << buffer.text;
    EXPECT_EQ(names_in("copy"), std::vector<std::string>{"video.mkv"});
    EXPECT_TRUE(read_file("copy/video.mkv") == std::string(1000, 'x')) << "the earlier copy is not whole";
}

} // namespace
} // namespace zembrill_test
