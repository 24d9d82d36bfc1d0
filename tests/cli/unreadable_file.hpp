// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <memory>
#include <string>

namespace zembrill_test {

// A file at a path that a mirror cannot read, for as long as the object
// lives: a named pipe on POSIX (never opened, so never waited on), a file
// held open with no sharing on Windows.
class UnreadableFile {
public:
    virtual ~UnreadableFile() = default;
};

std::unique_ptr<UnreadableFile> make_unreadable_file(const std::string& path);

} // namespace zembrill_test
