// SPDX-License-Identifier: Apache-2.0
#include "ui/start_roots.hpp"

#include "core/folder.hpp"

RootPair start_roots(const FileUtils::SavedPair& saved)
{
    return choose_roots(saved, existing_drive_roots(FileUtils::exists));
}

std::string dialog_fallback_folder()
{
    return "C:\\";
}
