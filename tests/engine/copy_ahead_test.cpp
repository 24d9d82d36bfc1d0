// SPDX-License-Identifier: Apache-2.0
// Copies made ahead on threads of their own: each comes back in the order it
// was handed over, whole, as a temporary file nothing else sees; a stop ends
// those not yet made, and nothing handed over is left behind unseen.
#include "core/utf8_path.hpp"
#include "engine/copy_ahead.hpp"
#include "support/temp_tree.hpp"

#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace zembrill_test {
namespace {

namespace fs = std::filesystem;
using FileSync::CopyAhead;
using FileUtils::Folder;

class CopyAheadTest : public TempTree {
protected:
    void SetUp() override
    {
        TempTree::SetUp();
        build("from", {});
        build("to", {});
        for (int i = 0; i < 40; ++i) {
            write_file("from/f" + std::to_string(i), static_cast<std::uint64_t>(i * 997 % 5000), 'a' + i % 26);
        }
        from_ = open("from");
        to_ = open("to");
    }

    std::shared_ptr<const Folder> open(const std::string& relative) const
    {
        std::error_code error;
        auto folder = std::make_shared<Folder>(Folder::open(path(relative), false, error));
        EXPECT_TRUE(*folder) << error.message();
        return folder;
    }

    CopyAhead::Job job(int i) const
    {
        const std::string name = "f" + std::to_string(i);
        return CopyAhead::Job{from_, to_, name, path("from/" + name), path("to/" + name)};
    }

    std::shared_ptr<const Folder> from_;
    std::shared_ptr<const Folder> to_;
};

TEST_F(CopyAheadTest, EveryCopyComesBackWholeInTheOrderHandedOver)
{
    CopyAhead ahead({}, {});
    ASSERT_TRUE(ahead.running());
    int handed = 0;
    int taken = 0;
    while (taken < 40) {
        while (handed < 40 && !ahead.full()) {
            ahead.hand_over(job(handed++));
        }
        auto [job, done] = ahead.take_oldest();
        ASSERT_FALSE(done.error) << done.why;
        EXPECT_EQ(job.name, "f" + std::to_string(taken));
        EXPECT_EQ(read_file("to/" + done.copy.name), read_file("from/" + job.name)) << job.name;
        EXPECT_EQ(done.copy.size, fs::file_size(FileUtils::to_path(path("from/" + job.name))));
        FileSync::put_in_place(*to_, done.copy, job.name, job.source, job.destination);
        ++taken;
    }
    EXPECT_FALSE(ahead.waiting());
    EXPECT_EQ(names_in("to"), names_in("from")); // no temporary file left
}

TEST_F(CopyAheadTest, AStopNowEndsTheCopiesNotYetMade)
{
    std::stop_source stop;
    CopyAhead ahead({}, stop.get_token());
    stop.request_stop();
    for (int i = 0; i < 10; ++i) {
        ahead.hand_over(job(i));
    }
    for (int i = 0; i < 10; ++i) {
        const auto [job, done] = ahead.take_oldest();
        EXPECT_EQ(done.error, FileSync::copy_stopped()) << job.name;
    }
    EXPECT_TRUE(names_in("to").empty());
}

TEST_F(CopyAheadTest, CopiesNeverTakenBackLeaveNothingBehind)
{
    {
        CopyAhead ahead({}, {});
        for (int i = 0; i < 10; ++i) {
            ahead.hand_over(job(i));
        }
        while (!ahead.oldest_done()) {
            std::this_thread::yield();
        }
    } // the run ended before they were put in place
    EXPECT_TRUE(names_in("to").empty());
}

TEST_F(CopyAheadTest, WithoutAThreadNothingIsCopiedAhead)
{
    int refused = 0;
    const CopyAhead ahead(
        [&](std::function<void()>) -> std::thread {
            ++refused;
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        },
        {});
    EXPECT_FALSE(ahead.running());
    EXPECT_EQ(refused, 1); // a refusal ends the starting
}

} // namespace
} // namespace zembrill_test
