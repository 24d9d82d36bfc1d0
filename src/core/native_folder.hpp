// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace FileUtils {

// What stands for an open folder at the system's boundary: a descriptor on
// POSIX, the folder's full long path ("\\?\C:\...") on Windows.
#ifdef _WIN32
using NativeFolder = std::wstring;
#else
using NativeFolder = int;
#endif

} // namespace FileUtils
