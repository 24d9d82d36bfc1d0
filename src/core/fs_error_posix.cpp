// SPDX-License-Identifier: Apache-2.0
#include "core/fs_error.hpp"

#include <cerrno>

namespace FileUtils {

bool out_of_space(const std::error_code& error)
{
    return error == std::errc::no_space_on_device || (error.category() == std::generic_category() &&
                                                      error.value() == EDQUOT);
}

} // namespace FileUtils
