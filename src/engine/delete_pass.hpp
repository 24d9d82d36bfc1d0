// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/folder.hpp"
#include "engine/left_tree.hpp"
#include "engine/mirror_run.hpp"
#include "engine/right_side.hpp"
#include "engine/run_guards.hpp"

namespace FileSync {

// Deletes (or moves into the versions) the right-hand extras the copy pass
// noted in `tree`, below the open right item: files and links of a folder
// first, then its folders, then the folders below. Only while the left item
// is still the folder the run listed; a right folder is entered only as
// itself, never through a link or across a mount, and never when it is a
// folder of the source. An extra goes only when the open left item,
// asked for its name just before, has none.
void delete_extras(MirrorRun& run, RunGuards& guards, RightSide& right_side, LeftFolder& tree,
                   const FileUtils::Folder& left_item, const FileUtils::Folder& right_item);

} // namespace FileSync
