// SPDX-License-Identifier: Apache-2.0
#include "engine/file_copy.hpp"
#include "engine/storage_release.hpp"
#include "support/folder_ops.hpp"
#include "support/temp_tree.hpp"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace zembrill_test {
namespace {

constexpr int no_namespaces = 77;

bool write_text(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

// Runs `body` in a child process with user and mount namespaces of its own,
// where `folder` is a 1 MiB tmpfs: a full disk without privileges. The exit
// status is the body's (0 for success), or `no_namespaces` when the system
// lends none.
int on_small_disk(const std::string& folder, const std::function<bool()>& body)
{
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !write_text("/proc/self/setgroups", "deny") ||
            !write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") ||
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") != 0) {
            ::_exit(no_namespaces);
        }
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class FullDiskTest : public TempTree {};

// The storage of a replaced file comes back in the background: a copy that
// finds the disk full while some is still owed waits for it and tries once
// more, so a full disk fails no more files than without the release.
TEST_F(FullDiskTest, ACopyIsRetriedOnceTheStorageOwedIsBack)
{
    const std::uint64_t size = 600 * 1024;
    build("", {{"disk/"}});
    write_file("source.bin", size, 's');
    const std::string disk = path("disk");
    const std::string source = path("source.bin");
    const int status = on_small_disk(disk, [&] {
        std::ofstream(disk + "/old.bin", std::ios::binary) << std::string(size, 'o');
        // Giving back is slow here: the first attempt meets a full disk.
        FileSync::StorageRelease release([](int handle) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            ::close(handle);
        });
        zembrill_test::remove_at(disk + "/old.bin", &release);
        try {
            zembrill_test::copy_between(source, disk + "/new.bin", &release);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
            return false;
        }
        std::ifstream copied(disk + "/new.bin", std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(copied)), std::istreambuf_iterator<char>());
        return content == std::string(size, 's');
    });
    if (status == no_namespaces) {
        GTEST_SKIP() << "no user and mount namespaces to make a small disk in";
    }
    EXPECT_EQ(status, 0);
}

} // namespace
} // namespace zembrill_test
