// SPDX-License-Identifier: Apache-2.0
#pragma once

// POSIX only: runs a piece of a test as another user, so that permission
// bits bind it even when the tests run as root.

#include <cstdlib>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zembrill_test {

inline constexpr uid_t other_user = 65534; // nobody

// Runs `work` as another user where this one is root (the tree handed over
// to that user first), else as this user; gives back the text `work` returned.
// The child made by fork() has none of the shared pool's threads: the pool
// runs its jobs there on the calling thread.
template <typename Work>
std::string as_other_user(const std::string& tree, Work&& work)
{
    if (::geteuid() != 0) {
        return work();
    }
    const std::string owner = std::to_string(other_user);
    const std::string chown = "chown -R " + owner + ":" + owner + " '" + tree + "'";
    if (std::system(chown.c_str()) != 0) {
        return "chown failed";
    }
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) {
        return "no pipe";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_ends[0]);
        if (::setgid(other_user) != 0 || ::setuid(other_user) != 0) {
            ::_exit(2);
        }
        const std::string said = work();
        (void)!::write(pipe_ends[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(pipe_ends[1]);
    std::string said;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
        said.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipe_ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return said;
}

} // namespace zembrill_test
