// SPDX-License-Identifier: Apache-2.0
#pragma once

// The failing disk for the Windows tests under Wine. scripts/test-windows.sh
// mounts one for the whole run before ctest and names it in the environment:
//
//   ZEMBRILL_FAULT_FS=<mount>;<backing>;<control>;<call log>   (Unix paths)
//
// Wine's drive Z: is the Unix root, so each is seen here as Z:\... . A test
// works below the mount (a folder of its own in it), sets the rules, runs,
// and judges the same files through the backing folder, which never fails:
//
//   TEST(FailingDisk, AReadThatFailsLeavesTheOldCopy)
//   {
//       ZEMBRILL_NEED_FAULT_FS(disk); // skips with "skipped: no FUSE"
//       const std::string left = disk.on_mount("read-fails\\left");
//       const std::string judged = disk.in_backing("read-fails\\left");
//       disk.set({"read read-fails/left/big.bin errno=EIO after=65536"});
//       ... // mirror from left, judge the right folder
//       disk.clear();
//   }
//
// The rules' lines are those of tests/support/fault_fs/fault_rules.hpp; their
// paths are relative to the mount, with "/" between names. One mount serves
// every test program, and the rules hold for all of it: a test that sets
// rules must not run beside another, so give it the ctest property
// `RESOURCE_LOCK zembrill_fault_fs`, and clear the rules before it ends.

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

namespace zembrill_test {

struct WineFaultFs {
    std::string mount;   // where the faults happen
    std::string backing; // the same files, seen where nothing fails
    std::string control; // the rules, one a line
    std::string log;     // the counted calls since the last rules: "N op path"

    // `relative` (with "\" or "/") below the mount, or below the backing folder.
    std::string on_mount(const std::string& relative) const { return joined(mount, relative); }
    std::string in_backing(const std::string& relative) const { return joined(backing, relative); }

    // The rules from the next call on: written beside and renamed over, so
    // the server never reads half of them; the call log starts again.
    void set(const std::vector<std::string>& rules) const
    {
        const std::string beside = control + ".new";
        {
            std::ofstream file(beside, std::ios::binary | std::ios::trunc);
            for (const std::string& rule : rules) {
                file << rule << '\n';
            }
        }
        std::error_code ignored;
        std::filesystem::resize_file(log, 0, ignored);
        std::filesystem::rename(beside, control, ignored);
    }
    void clear() const { set({}); }

    // The calls counted since the last set().
    std::size_t calls() const
    {
        std::ifstream file(log, std::ios::binary);
        std::size_t count = 0;
        for (std::string line; std::getline(file, line);) {
            count += !line.empty() && line.front() != '#' ? 1 : 0;
        }
        return count;
    }

    static std::string joined(const std::string& folder, std::string relative)
    {
        for (char& c : relative) {
            c = c == '/' ? '\\' : c;
        }
        return relative.empty() ? folder : folder + "\\" + relative;
    }
};

// The failing disk the environment names, or none.
inline std::optional<WineFaultFs> wine_fault_fs()
{
    const char* named = std::getenv("ZEMBRILL_FAULT_FS");
    if (named == nullptr || *named == '\0') {
        return std::nullopt;
    }
    std::vector<std::string> paths;
    std::istringstream parts(named);
    for (std::string part; std::getline(parts, part, ';');) {
        std::string windows = "Z:";
        for (char c : part) {
            windows += c == '/' ? '\\' : c;
        }
        paths.push_back(windows);
    }
    if (paths.size() != 4) {
        return std::nullopt;
    }
    return WineFaultFs{paths[0], paths[1], paths[2], paths[3]};
}

} // namespace zembrill_test

// In a test's body (or SetUp): `name` is the failing disk, or the test skips.
#define ZEMBRILL_NEED_FAULT_FS(name)                                                                                 \
    const std::optional<::zembrill_test::WineFaultFs> name##_named = ::zembrill_test::wine_fault_fs();               \
    if (!name##_named) {                                                                                             \
        GTEST_SKIP() << "skipped: no FUSE";                                                                          \
    }                                                                                                                \
    const ::zembrill_test::WineFaultFs& name = *name##_named
