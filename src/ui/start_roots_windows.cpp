// SPDX-License-Identifier: Apache-2.0
#include "ui/start_roots.hpp"

#include "core/folder.hpp"

// Starts from the saved pair or from existing drives; drives are probed in either case.
RootPair start_roots(const FileUtils::SavedPair& saved)
{
    return with_saved_settings(choose_roots(saved, existing_drive_roots(FileUtils::exists)), saved);
}

std::string dialog_fallback_folder()
{
    return "C:\\";
}
