// SPDX-License-Identifier: Apache-2.0
#include "unreadable_file.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace zembrill_test {

// Makes a named pipe at path; the returned plain object owns nothing, so the pipe outlives it.
std::unique_ptr<UnreadableFile> make_unreadable_file(const std::string& path)
{
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    return std::make_unique<UnreadableFile>();
}

} // namespace zembrill_test
