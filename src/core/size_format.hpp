// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace FileUtils {

// A byte count as French units of 1024 ("512.0o", "1.5Ko", "--.-" for zero).
std::string size_format(double octets);

} // namespace FileUtils
