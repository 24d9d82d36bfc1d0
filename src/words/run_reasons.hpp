// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/fs_error.hpp"

#include <string>

namespace FileUtils {

// The sentence of one of the run's own reasons; `path` and `other` are the
// folders a sentence names.
std::string run_sentence(RunErrc code, const std::string& path, const std::string& other);

// Whether the reason is a refusal that names its folders, standing alone in
// the action line.
bool whole_sentence(const std::error_code& code);

} // namespace FileUtils
