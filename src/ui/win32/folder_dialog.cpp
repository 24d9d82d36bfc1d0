// SPDX-License-Identifier: Apache-2.0
#include "ui/win32/folder_dialog.hpp"

#include "core/wide_text.hpp"

#include <shobjidl.h>

namespace {

// Releases a COM interface when it goes out of scope.
template <typename T>
struct Released {
    T* pointer = nullptr;
    ~Released()
    {
        if (pointer != nullptr) {
            pointer->Release();
        }
    }
    T* operator->() const { return pointer; }
};

} // namespace

std::optional<std::string> pick_folder(HWND owner, const std::string& start)
{
    // The program makes the interface thread a single-threaded apartment
    // once for its whole life (shell extensions the dialog loads may outlive
    // it); here a second call only adds to the count, which the matching
    // CoUninitialize takes back.
    const HRESULT initialised = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    struct Uninitialise {
        bool active;
        ~Uninitialise()
        {
            if (active) {
                ::CoUninitialize();
            }
        }
    } uninitialise{SUCCEEDED(initialised)};

    Released<IFileOpenDialog> dialog;
    if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                  reinterpret_cast<void**>(&dialog.pointer)))) {
        return std::nullopt;
    }
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    Released<IShellItem> folder;
    if (SUCCEEDED(::SHCreateItemFromParsingName(FileUtils::to_wide(start).c_str(), nullptr, IID_IShellItem,
                                                reinterpret_cast<void**>(&folder.pointer)))) {
        dialog->SetFolder(folder.pointer);
    }
    if (FAILED(dialog->Show(owner))) {
        return std::nullopt; // cancelled
    }
    Released<IShellItem> chosen;
    if (FAILED(dialog->GetResult(&chosen.pointer))) {
        return std::nullopt;
    }
    PWSTR path = nullptr;
    if (FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
        return std::nullopt;
    }
    std::optional<std::string> result = FileUtils::from_wide_exact(path);
    ::CoTaskMemFree(path);
    return result;
}
