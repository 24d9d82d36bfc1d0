// SPDX-License-Identifier: Apache-2.0
// The window on Windows, drawn with the Win32 controls.
#include "core/worker_pool.hpp"
#include "settings/config_location.hpp"
#include "settings/saved_pair.hpp"
#include "ui/start_roots.hpp"
#include "core/wide_text.hpp"
#include "ui/win32/win32_window.hpp"
#include "ui/window_arguments.hpp"
#include "words/failure_text.hpp"

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

namespace {

// Standard output is a file or a pipe the program was started with.
bool redirected_output()
{
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    return output != nullptr && output != INVALID_HANDLE_VALUE && ::GetFileType(output) != FILE_TYPE_UNKNOWN;
}

// A window program has no console of its own: its lines reach a file or a
// pipe it was started with, or the console of the program that started it.
// Answers the console's code page to give back at the end (0: none taken).
UINT attach_standard_output()
{
    if (redirected_output()) {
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

// The command line after the program's name, as UTF-8.
std::vector<std::string> window_arguments()
{
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide != nullptr) {
        for (int i = 1; i < count; ++i) {
            arguments.push_back(FileUtils::from_wide(wide[i]));
        }
        ::LocalFree(wide);
    }
    return arguments;
}

// The answer to --help, --version or a mistake: on the console or into the
// file it was started with, or, started without either (from a shortcut),
// in a message box, since a window program has nowhere else to write.
void tell(const WindowArguments::Answer& answer, bool has_output)
{
    if (has_output) {
        (answer.status == 0 ? std::cout : std::cerr) << answer.text << std::flush;
    } else {
        ::MessageBoxW(nullptr, FileUtils::to_wide(answer.text).c_str(), L"Zembrill",
                      (answer.status == 0 ? MB_ICONINFORMATION : MB_ICONERROR) | MB_OK);
    }
}

} // namespace

int main()
{
    const bool redirected = redirected_output();
    const UINT console_code_page = attach_standard_output();
    if (const WindowArguments::Answer answer = WindowArguments::read(window_arguments(), {.toolkit_read = true});
        answer.request != WindowArguments::Request::open_window) {
        tell(answer, redirected || console_code_page != 0);
        if (console_code_page != 0) {
            ::SetConsoleOutputCP(console_code_page);
        }
        return answer.status;
    }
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
        const std::wstring text = FileUtils::to_wide(FileUtils::describe(error));
        ::MessageBoxW(nullptr, text.c_str(), L"Zembrill", MB_ICONERROR | MB_OK);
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
