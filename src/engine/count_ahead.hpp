// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "engine/count_figures.hpp"

#include "core/folder.hpp"
#include "core/tree_reader.hpp"

#include <optional>
#include <stop_token>
#include <string>

namespace FileSync {

// Counts the left tree against the right one while a reader reads the right
// on its own thread, to the figures the one-thread walk gives. Empty when
// the reader's thread could not be started (nothing counted then); else
// false when a newer count took over.
std::optional<bool> count_tree_ahead(Counter& counter, const FileUtils::Folder& left, const FileUtils::Folder& right,
                                     FileUtils::TreeReaderOptions reading, std::stop_token stop);

} // namespace FileSync
