#pragma once

#include <optional>
#include <string>

#include <windows.h>

// The system's own folder dialog (IFileOpenDialog picking folders), opening
// in `start`; none when cancelled or when the dialog cannot be shown.
std::optional<std::string> pick_folder(HWND owner, const std::string& start);
