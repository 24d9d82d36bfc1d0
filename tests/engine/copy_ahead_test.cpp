// SPDX-License-Identifier: Apache-2.0
// Copies made ahead on threads of their own: each comes back in the order it
// was handed over, whole, as a temporary file nothing else sees; a stop ends
// those not yet made, and nothing handed over is left behind unseen.
#include "core/utf8_path.hpp"
#include "engine/copy_ahead.hpp"
#include "engine/mirror.hpp"
#include "support/recorded_progress.hpp"
#include "support/temp_tree.hpp"

#include <filesystem>
#include <functional>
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
        ASSERT_FALSE(done.error) << done.error_path << ": " << done.error.message();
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

// A stop "now" (the second Ctrl+C, closing the window) ends the copies in
// hand: none of those made ahead is put in place after it, even when its
// contents were complete, and none is left behind as a temporary file.
class StopNowProgress : public RecordedProgress {
public:
    StopNowProgress(std::stop_source& stop, std::function<void()> at_stop)
        : stop_(stop), at_stop_(std::move(at_stop))
    {
    }
    void entry(const FileSync::EntryInHand& entry) override
    {
        if (entry.verb == FileSync::EntryVerb::copying && ++copying_ == 20) {
            at_stop_();
            stop_.request_stop();
        }
    }

private:
    std::stop_source& stop_;
    std::function<void()> at_stop_;
    int copying_ = 0;
};

TEST_F(CopyAheadTest, NoCopyMadeAheadIsPlacedAfterAStopNow)
{
    std::stop_source stop;
    // Copies are put in place on the thread that tells the entries: what is
    // there when the stop is asked for is all there may be afterwards.
    std::vector<std::string> at_stop;
    StopNowProgress progress(stop, [&] { at_stop = names_in("to"); });
    FileSync::MirrorOptions options;
    options.stop = stop.get_token();
    options.stop_now = stop.get_token();
    options.follow_right_item = true;

    const FileSync::MirrorResult result = FileSync::sync_directories(path("from"), path("to"), progress, options);

    EXPECT_FALSE(result.completed);
    std::vector<std::string> placed;
    for (const std::string& name : at_stop) {
        if (name.rfind(".zembrill-", 0) != 0) {
            placed.push_back(name);
        }
    }
    EXPECT_EQ(names_in("to"), placed);
}

} // namespace
} // namespace zembrill_test
