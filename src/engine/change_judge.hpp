// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/folder.hpp"
#include "engine/left_tree.hpp"
#include "engine/mirror.hpp"
#include "engine/run_versions.hpp"

#include <stop_token>

namespace FileSync {

// What the run would change on the copy, judged from the listed left tree
// before anything is written: the right facts read ahead, and the right
// folders the reader did not read read now (only read, and kept in the plan
// so that the copy pass does not read them twice). A right-hand folder the
// run would delete has the files below it counted by a walk: that walk is
// paid only by runs that delete folders. `right_item`: the copy folder as it
// stands, none where the run makes it (nothing there yet). The free space is
// not the judge's: the caller fills it in. `rule` decides which files are
// replaced, as it does for the copy pass.
PlannedChange judge_change(LeftFolder& tree, const FileUtils::Folder* right_item, const RunVersions& versions,
                           const std::stop_token& stop, const FileUtils::SameRule& rule);

} // namespace FileSync
