// SPDX-License-Identifier: Apache-2.0
#include "support/fault_fs.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

extern char** environ;

namespace zembrill_test {
namespace {

constexpr int mount_wait_ms = 10000;
constexpr int exit_wait_ms = 5000;

std::string text_of(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool mount_id(const std::string& path, std::uint64_t& id)
{
    struct statx sx {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &sx) != 0 ||
        (sx.stx_mask & STATX_MNT_ID) == 0) {
        return false;
    }
    id = sx.stx_mnt_id;
    return true;
}

bool is_mounted(const std::string& path)
{
    std::uint64_t own = 0;
    std::uint64_t parent = 0;
    return mount_id(path, own) && mount_id(path + "/..", parent) && own != parent;
}

// Waits for the process to end, at most `ms`; true once it has been reaped.
bool reap_within(pid_t pid, int ms)
{
    const int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (handle >= 0) {
        pollfd ended{handle, POLLIN, 0};
        (void)::poll(&ended, 1, ms);
        ::close(handle);
    }
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == pid;
}

bool run_quietly(const char* program, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execvp(program, argv.data());
        ::_exit(127);
    }
    if (child < 0) {
        return false;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

FaultFs::~FaultFs()
{
    unmount();
}

FaultFs::Mounted FaultFs::mount(const std::string& backing, const std::string& mount_point, const std::string& work)
{
#ifndef ZEMBRILL_FAULTFS_PROGRAM
    (void)backing;
    (void)mount_point;
    (void)work;
    why_ = "the build found no libfuse3, so the server was not built";
    return Mounted::no_fuse;
#else
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        why_ = std::string("/dev/fuse: ") + std::strerror(errno);
        return Mounted::no_fuse;
    }
    mount_point_ = mount_point;
    control_ = work + "/faults";
    log_ = work + "/calls.log";
    const std::string messages = work + "/faultfs.err";
    std::ofstream(control_, std::ios::trunc).flush();

    // Everything the child needs is made before the fork: after it, only
    // calls that are safe in a copy of a threaded process.
    std::vector<std::string> arguments = {ZEMBRILL_FAULTFS_PROGRAM, backing, mount_point, control_, log_};
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        why_ = std::string("pipe: ") + std::strerror(errno);
        return Mounted::no_fuse;
    }
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        environment.emplace_back(*variable);
    }
    environment.push_back("ZEMBRILL_FAULTFS_READY_FD=" + std::to_string(ready[1]));
    std::vector<char*> envp;
    for (std::string& variable : environment) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    const int error_file = ::open(messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t parent = ::getpid();

    server_ = ::fork();
    if (server_ == 0) {
        // The server ends with this process, even when it is killed.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) {
            ::_exit(1);
        }
        ::fcntl(ready[1], F_SETFD, 0);
        if (error_file >= 0) {
            ::dup2(error_file, STDERR_FILENO);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(ready[1]);
    if (error_file >= 0) {
        ::close(error_file);
    }
    if (server_ < 0) {
        ::close(ready[0]);
        why_ = std::string("fork: ") + std::strerror(errno);
        return Mounted::no_fuse;
    }
    // The server writes once the kernel's first message has come: the mount
    // is there. An end of the pipe without it is a server that gave up.
    pollfd wait_for{ready[0], POLLIN, 0};
    char said = 0;
    const bool spoke = ::poll(&wait_for, 1, mount_wait_ms) == 1 && ::read(ready[0], &said, 1) == 1;
    ::close(ready[0]);
    if (!spoke || !is_mounted(mount_point)) {
        why_ = "the file system was not mounted at " + mount_point + ": " + text_of(messages);
        unmount();
        return Mounted::no_fuse;
    }
    return Mounted::yes;
#endif
}

void FaultFs::set(const std::vector<std::string>& rules)
{
    const std::string beside = control_ + ".new";
    {
        std::ofstream file(beside, std::ios::trunc);
        for (const std::string& rule : rules) {
            file << rule << '\n';
        }
    }
    // The server starts its log again when it reads the new rules; the lines
    // of the calls before them go now.
    ::truncate(log_.c_str(), 0);
    ::rename(beside.c_str(), control_.c_str());
}

std::vector<std::string> FaultFs::call_lines() const
{
    std::vector<std::string> lines;
    std::istringstream log(text_of(log_));
    for (std::string line; std::getline(log, line);) {
        if (!line.empty() && line.front() != '#') {
            lines.push_back(line);
        }
    }
    return lines;
}

std::size_t FaultFs::calls_of(const std::string& op) const
{
    std::size_t count = 0;
    for (const std::string& line : call_lines()) {
        std::istringstream words(line);
        std::string number;
        std::string kind;
        words >> number >> kind;
        count += kind == op ? 1 : 0;
    }
    return count;
}

void FaultFs::unmount()
{
    if (server_ <= 0) {
        return;
    }
    if (is_mounted(mount_point_) && !run_quietly("fusermount3", {"-u", "-q", mount_point_})) {
        ::umount2(mount_point_.c_str(), MNT_DETACH);
    }
    // Unmounted, the server's loop ends; one that hangs is killed.
    if (!reap_within(server_, exit_wait_ms)) {
        ::kill(server_, SIGKILL);
        int status = 0;
        ::waitpid(server_, &status, 0);
    }
    server_ = -1;
}

void mount_or_skip(FaultFs& fs, const std::string& backing, const std::string& mount_point, const std::string& work)
{
    if (fs.mount(backing, mount_point, work) == FaultFs::Mounted::yes) {
        return;
    }
    const char* ci = std::getenv("CI");
    const bool must_mount = ci != nullptr && std::string(ci) == "true" && ::geteuid() == 0 &&
                            ::access("/dev/fuse", F_OK) == 0;
    if (must_mount) {
        GTEST_FAIL() << "the failing disk could not be mounted: " << fs.why();
    }
    GTEST_SKIP() << "skipped: no FUSE (" << fs.why() << ")";
}

} // namespace zembrill_test
