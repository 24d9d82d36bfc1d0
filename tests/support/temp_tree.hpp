// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zembrill_test {

// An entry of a tree to build: a path with "/" separators, relative to the
// tree's folder. A path ending in "/" is a folder; anything else a file of
// `size` bytes.
struct Entry {
    std::string path;
    std::uint64_t size = 0;
};

// A unique temporary folder per test, removed afterwards.
class TempTree : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The folder's path joined with a relative path, in the platform's style.
    std::string path(const std::string& relative = "") const;
    void build(const std::string& folder, const std::vector<Entry>& entries) const;
    void write_file(const std::string& relative, std::uint64_t size, char fill = 'x') const;
    std::string read_file(const std::string& relative) const;
    // The names in a folder, sorted: a temporary file left behind shows here.
    std::vector<std::string> names_in(const std::string& relative) const;

    std::string root_;
};

} // namespace zembrill_test
