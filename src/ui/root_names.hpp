// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

// A root's top-level entries, hidden ones included, folders first; a
// folder's name (links followed) carries a trailing "/". A root that does
// not exist, or cannot be listed, has none.
std::vector<std::string> root_names(const std::string& root);
