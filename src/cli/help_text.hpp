// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace Cli {

// What --help prints: the synopsis, the options and the exit statuses.
std::string help_text();

// What --version prints: "zembrill-cli 1.2.3".
std::string version_text();

} // namespace Cli
