// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace zembrill_test {

// The Windows tests run under Wine, on a Linux machine: what Windows has no
// call for (a file the Linux kernel refuses to delete whatever the rights)
// is set up by a Linux program started from the test. Outside Wine none of
// this is there, and the tests that need it skip.

// Whether this program runs under Wine.
bool under_wine();
// The Linux path of a Windows path (empty outside Wine).
std::string host_path(const std::string& path);
// Runs a Linux shell command and waits for it to end; true when it ended
// with status 0.
bool run_on_host(const std::string& command);
// Sets or clears the Linux immutable flag of a file or folder: the kernel
// then refuses to delete it, or anything in it, even to root.
bool set_immutable(const std::string& path, bool immutable);

} // namespace zembrill_test
