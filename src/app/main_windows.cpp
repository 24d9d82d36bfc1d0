// SPDX-License-Identifier: Apache-2.0
// The window on Windows, drawn with the Win32 controls.
#include "core/worker_pool.hpp"
#include "settings/config_location.hpp"
#include "settings/saved_pair.hpp"
#include "ui/start_roots.hpp"
#include "core/wide_text.hpp"
#include "ui/win32/win32_window.hpp"

#include <cstdio>
#include <exception>
#include <iostream>

#include <windows.h>

#include <objbase.h>

namespace {

// A window program has no console of its own: its lines reach a file or a
// pipe it was started with, or the console of the program that started it.
// Answers the console's code page to give back at the end (0: none taken).
UINT attach_standard_output()
{
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (output != nullptr && output != INVALID_HANDLE_VALUE && ::GetFileType(output) != FILE_TYPE_UNKNOWN) {
        return 0; // redirected: the runtime writes there already
    }
    if (!::AttachConsole(ATTACH_PARENT_PROCESS)) {
        return 0; // started from the desktop: the lines go nowhere
    }
    FILE* reopened = nullptr;
    ::freopen_s(&reopened, "CONOUT$", "w", stdout);
    ::freopen_s(&reopened, "CONOUT$", "w", stderr);
    const UINT previous = ::GetConsoleOutputCP();
    ::SetConsoleOutputCP(CP_UTF8); // names are UTF-8 text
    return previous;
}

} // namespace

int main()
{
    const UINT console_code_page = attach_standard_output();
    // One apartment for the interface thread's whole life: the folder
    // dialog and the shell extensions it loads live in it.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    int status = 0;
    try {
        const FileUtils::ConfigLocation settings = FileUtils::process_config_location();
        std::cout << "Max workers called: " << FileUtils::MAX_WORKERS << std::endl;

        Win32Window window(start_roots(FileUtils::load_directories(settings)), settings);
        window.on_destroyed = [] { ::PostQuitMessage(0); };
        MSG message{};
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
            // The window's own keys first (F5); then Tab and the arrow
            // keys move between the controls.
            if (window.translate_key(message)) {
                continue;
            }
            if (window.handle() == nullptr || !::IsDialogMessageW(window.handle(), &message)) {
                ::TranslateMessage(&message);
                ::DispatchMessageW(&message);
            }
        }
    } catch (const std::exception& error) {
        // A quit message left behind would close the box at once.
        MSG quit{};
        ::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        ::MessageBoxW(nullptr, FileUtils::to_wide(error.what()).c_str(), L"Zembrill", MB_ICONERROR | MB_OK);
        status = 1;
    }
    if (SUCCEEDED(com)) {
        ::CoUninitialize();
    }
    if (console_code_page != 0) {
        ::SetConsoleOutputCP(console_code_page);
    }
    return status;
}
