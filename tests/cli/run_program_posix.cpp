// SPDX-License-Identifier: Apache-2.0
#include "run_program.hpp"

#include <cstdio>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

// POSIX leaves it to the program to declare this. It is passed on so that the child gets the same
// environment.
extern char** environ;

namespace zembrill_test {
namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

std::string contents(std::FILE* file)
{
    std::string text;
    // The child wrote through the same open file, so the position stands at the end of its output.
    std::rewind(file);
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        text.append(buffer, got);
    }
    return text;
}

} // namespace

ProgramRun run_program(const std::string& program, const std::vector<std::string>& arguments)
{
    ProgramRun run;
    // Files, not pipes: the child cannot block on a full pipe while nobody reads, so waiting first
    // and reading afterwards works.
    File out(std::tmpfile(), std::fclose);
    File err(std::tmpfile(), std::fclose);
    if (!out || !err) {
        ADD_FAILURE() << "no temporary files";
        return run;
    }
    // argv needs writable strings, and its pointers lead into these; the vector must not change
    // once they are taken.
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fileno(out.get()), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fileno(err.get()), STDERR_FILENO);
    pid_t child = 0;
    // The path is used as given, without a search of PATH. An error comes back as the result, not
    // in errno.
    const int failed = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        ADD_FAILURE() << "cannot start " << program;
        return run;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal has no exit status and gives -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = contents(out.get());
    run.err = contents(err.get());
    return run;
}

} // namespace zembrill_test
