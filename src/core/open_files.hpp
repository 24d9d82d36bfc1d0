// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>

namespace FileUtils {

// A share of the files this process may hold open at once: what a pool of
// held handles may take (`parts`: it takes one part in that many), never
// less than `least` and never more than `most`. A process started with a
// low limit (256 is common) keeps room for its listings and its copies.
std::size_t open_file_share(std::size_t parts, std::size_t least, std::size_t most);

} // namespace FileUtils
