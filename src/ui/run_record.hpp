// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/fs_error.hpp"
#include "engine/mirror.hpp"
#include "settings/run_log.hpp"

#include <chrono>
#include <string>
#include <vector>

// A mirror of the window as the log of runs keeps it: the engine's figures,
// how it ended, and what it left out (the first of them, as the log bounds).
FileUtils::RunRecord window_run_record(const std::string& left, const std::string& right,
                                       const FileSync::MirrorResult& result,
                                       const std::vector<FileUtils::Failure>& left_out, bool stopped,
                                       std::chrono::system_clock::time_point started);
