// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace FileUtils {

// Adds `text` at the end of the file at `path` (made when missing) in one
// write the system appends as a whole, however many writers (threads or
// programs) append at once: the window's run and a scheduled one may end
// together. POSIX: O_APPEND. Windows: the whole file locked around a write
// at its end, since the C library's append mode seeks to the end before
// each write (two writers can then write at one offset) and Wine's append
// of the system's own is no single piece either.
std::error_code append_line(const std::string& path, std::string_view text);

} // namespace FileUtils
