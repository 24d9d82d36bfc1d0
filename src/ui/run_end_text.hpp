// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/fs_error.hpp"
#include "engine/mirror.hpp"
#include "ui/question.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

// What the window says of a mirror once it is over: the action line's
// summary (in its English, as its other texts), the versions sentence, the
// list of what was left out, and the question before closing during a run.

// "3 copied, 1 deleted, 2 skipped"; a run stopped on request says so first.
std::string run_summary(const FileSync::MirrorResult& result, std::size_t left_out, bool stopped);

// "1 entry kept in versions in {run folder}", "2 entries kept …"; without a
// folder (none was made), the count alone.
std::string versions_kept_text(std::int64_t entries, const std::string& run_folder = {});

// One row of the list of problems: the path, then the reason.
std::string problem_row(const FileUtils::Failure& failure);

// The button that opens the list of problems: empty when there are none.
std::string problems_offer(std::size_t count);
// The list's window title.
inline constexpr const char* problems_title = "Problèmes de la dernière synchronisation";

// Asked when the window is closed while a mirror runs.
Question close_during_mirror_question();
