// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>

#include <windows.h>

// The system's own folder dialog (IFileOpenDialog picking folders), opening
// in `start`; none when cancelled, when the dialog cannot be shown, or
// when the chosen path cannot be held as UTF-8 text.
std::optional<std::string> pick_folder(HWND owner, const std::string& start);
