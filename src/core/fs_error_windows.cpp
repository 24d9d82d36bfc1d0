// SPDX-License-Identifier: Apache-2.0
#include "core/fs_error.hpp"

#include <windows.h>

namespace FileUtils {

bool out_of_space(const std::error_code& error)
{
    return error.category() == std::system_category() &&
           (error.value() == ERROR_DISK_FULL || error.value() == ERROR_HANDLE_DISK_FULL);
}

} // namespace FileUtils
