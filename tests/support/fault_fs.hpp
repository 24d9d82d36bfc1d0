// SPDX-License-Identifier: Apache-2.0
#pragma once

// POSIX only: a failing disk for the tests. The server (zembrill-faultfs)
// passes every call through to a backing folder and fails those a test
// names; see tests/support/fault_fs/fault_rules.hpp for the rules' lines:
//
//   readdir sub errno=EIO after=30    the listing of sub breaks off after 30 names
//   read big.bin short=1572864        the file ends there for its reader
//   write right/** errno=ENOSPC       every write below right finds the disk full
//   nth 17                            the 17th counted call fails with EIO
//
// Paths are relative to the mount's root. A test judges what happened in the
// backing folder, which nothing here counts or fails.

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zembrill_test {

class FaultFs {
public:
    enum class Mounted {
        yes,
        no_fuse, // no server built, no /dev/fuse, or mounting not allowed here
    };

    FaultFs() = default;
    ~FaultFs();
    FaultFs(const FaultFs&) = delete;
    FaultFs& operator=(const FaultFs&) = delete;

    // Serves `backing` at `mount_point` (both folders must exist, neither
    // inside the other); the control file, the call log and the server's
    // messages go into the folder `work`. Waits until the kernel has spoken
    // to the server, at most ten seconds.
    Mounted mount(const std::string& backing, const std::string& mount_point, const std::string& work);
    // Why the mount failed, with what the server said.
    const std::string& why() const { return why_; }

    // The rules from the next call on; the count for `nth` and the call log
    // restart. Written beside and renamed over, so the server never reads half.
    void set(const std::vector<std::string>& rules);
    void clear() { set({}); }

    // The counted calls since the last set(), in order: "N op path".
    std::vector<std::string> call_lines() const;
    std::size_t calls() const { return call_lines().size(); }
    // The counted calls of one kind ("fsync", "rename") since the last set().
    std::size_t calls_of(const std::string& op) const;

    // Unmounts and waits for the server (killed when it does not end).
    void unmount();

    const std::string& mount_point() const { return mount_point_; }

private:
    pid_t server_ = -1;
    std::string mount_point_;
    std::string control_;
    std::string log_;
    std::string why_;
};

// For a fixture's SetUp: mounts, or skips the test with "skipped: no FUSE".
// Where the environment says CI=true and this is root with /dev/fuse, a
// mount that fails is a failure of the test instead: CI must not skip it.
void mount_or_skip(FaultFs& fs, const std::string& backing, const std::string& mount_point, const std::string& work);

} // namespace zembrill_test
