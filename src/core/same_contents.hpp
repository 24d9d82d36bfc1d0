// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/folder.hpp"
#include "core/fs_error.hpp"

#include <atomic>
#include <cstdint>
#include <stop_token>
#include <string>

namespace FileUtils {

// Whether the left file `left_name` (a link followed) and the right-hand
// file `right_name` (never through a link) hold the same bytes, read front
// to back on both sides at once: the first stretch that differs decides, and
// a file that ends before the other differs. A file that cannot be opened or
// read makes them differ, and `unseen` says which and why; so does a stop
// request, without a word. `read`, when given, counts the bytes read on the
// left as they come (the check's progress). `follow_right`: a link at the
// right-hand name is read as the file it names (a root the user named).
bool same_contents(const Folder& left, const std::string& left_name, const Folder& right,
                   const std::string& right_name, const std::stop_token& stop, Failure& unseen,
                   std::atomic<std::uint64_t>* read = nullptr, bool follow_right = false);

} // namespace FileUtils
