// SPDX-License-Identifier: Apache-2.0
#include "core/worker_pool.hpp"

#include "core/processors.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using FileUtils::WorkerPool;

TEST(WorkerPool, FuturesCarryResults)
{
    WorkerPool pool(3);
    std::vector<std::future<int>> results;
    for (int i = 0; i < 100; ++i) {
        results.push_back(pool.submit([i] { return i * i; }));
    }
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(results[static_cast<std::size_t>(i)].get(), i * i);
    }
}

TEST(WorkerPool, FuturesCarryExceptions)
{
    WorkerPool pool(2);
    auto failing = pool.submit([]() -> bool { throw std::runtime_error("size unknown"); });
    auto fine = pool.submit([] { return true; });
    EXPECT_TRUE(fine.get());
    try {
        failing.get();
        FAIL() << "the job's exception was lost";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "size unknown");
    }
}

// The first job holds the only thread while the others queue up behind it;
// the pool is then destroyed with the queue still full.
TEST(WorkerPool, DestroyingItWaitsForEveryQueuedJob)
{
    constexpr int queued = 200;
    std::atomic<int> done{0};
    std::promise<void> gate;
    {
        WorkerPool pool(1);
        pool.submit([opened = gate.get_future().share()] { opened.wait(); });
        for (int i = 0; i < queued; ++i) {
            pool.submit([&done] { done.fetch_add(1); });
        }
        EXPECT_EQ(done.load(), 0);
        gate.set_value();
    }
    EXPECT_EQ(done.load(), queued);
}

// Two jobs that can only finish together: a pool that ran them one after
// the other would time out here instead of hanging.
TEST(WorkerPool, RunsJobsSideBySide)
{
    std::mutex mutex;
    std::condition_variable arrived_changed;
    int arrived = 0;
    const auto meet = [&] {
        std::unique_lock lock(mutex);
        ++arrived;
        arrived_changed.notify_all();
        return arrived_changed.wait_for(lock, std::chrono::seconds(30), [&] { return arrived == 2; });
    };
    WorkerPool pool(2);
    auto first = pool.submit(meet);
    auto second = pool.submit(meet);
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(second.get());
}

// A starter that lets `allowed` threads start, then refuses as a system
// out of threads does.
FileUtils::ThreadStarter refusing_after(int allowed)
{
    auto started = std::make_shared<std::atomic<int>>(0);
    return [started, allowed](std::function<void()> body) {
        if (started->fetch_add(1) >= allowed) {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        return std::thread(std::move(body));
    };
}

// A thread the system refuses is fewer workers, never the end of the
// program: with none at all the jobs run on the caller's thread.
TEST(WorkerPool, AThreadThatCannotStartMeansFewerWorkers)
{
    for (const int allowed : {0, 1, 3}) {
        std::atomic<int> elsewhere{0};
        const std::thread::id here = std::this_thread::get_id();
        {
            WorkerPool pool(8, refusing_after(allowed));
            std::vector<std::future<int>> results;
            for (int i = 0; i < 50; ++i) {
                results.push_back(pool.submit([i, here, &elsewhere] {
                    if (std::this_thread::get_id() != here) {
                        elsewhere.fetch_add(1);
                    }
                    return i + 1;
                }));
            }
            for (int i = 0; i < 50; ++i) {
                EXPECT_EQ(results[static_cast<std::size_t>(i)].get(), i + 1) << allowed;
            }
            EXPECT_LE(pool.threads(), static_cast<std::size_t>(allowed));
        }
        if (allowed == 0) {
            EXPECT_EQ(elsewhere.load(), 0);
        } else {
            EXPECT_EQ(elsewhere.load(), 50);
        }
    }
}

// Threads start only as jobs wait for one: a pool never used holds none.
TEST(WorkerPool, GrowsOnlyAsJobsArrive)
{
    WorkerPool pool(4);
    EXPECT_EQ(pool.threads(), 0u);
    pool.submit([] { return 0; }).get();
    EXPECT_GE(pool.threads(), 1u);
    EXPECT_LE(pool.threads(), 4u);
}

} // namespace

#ifndef _WIN32
// A process allowed fewer processors than the machine has (a container, a
// `taskset`) counts those it may use: a pool as wide as the machine would
// only crowd them.
TEST(UsableProcessors, AreThoseTheProcessMayRunOn)
{
    cpu_set_t before;
    CPU_ZERO(&before);
    ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
    int first = 0;
    while (!CPU_ISSET(first, &before)) {
        ++first;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);

    const std::size_t usable = FileUtils::usable_processors();

    ::sched_setaffinity(0, sizeof before, &before);
    EXPECT_EQ(usable, 1U);
}
#endif

#ifndef _WIN32
// A test that runs a piece as another user forks a process whose pool has
// threads: the child has none of them, so its jobs run where they are handed
// in instead of waiting for ever. (An alarm ends a child that hangs.)
TEST(WorkerPool, AChildMadeByForkRunsItsJobsItself)
{
    WorkerPool pool(1); // full: the child could start no thread of its own
    pool.submit([] { return 0; }).get();
    ASSERT_EQ(pool.threads(), 1u);
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(20);
        const int answer = pool.submit([] { return 42; }).get();
        ::_exit(answer == 42 ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "the child hung (ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0)
                                   << ")";
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
}
#endif
