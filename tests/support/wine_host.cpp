// SPDX-License-Identifier: Apache-2.0
#include "support/wine_host.hpp"

#include "core/utf8_path.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <windows.h>

namespace zembrill_test {
namespace {

using UnixName = char*(CDECL*)(const wchar_t*);

UnixName unix_name_call()
{
    const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    return kernel == nullptr ? nullptr
                             : reinterpret_cast<UnixName>(
                                   reinterpret_cast<void*>(::GetProcAddress(kernel, "wine_get_unix_file_name")));
}

std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (const char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

} // namespace

bool under_wine()
{
    return unix_name_call() != nullptr;
}

std::string host_path(const std::string& path)
{
    const UnixName call = unix_name_call();
    if (call == nullptr) {
        return {};
    }
    const std::wstring wide = FileUtils::to_path(path).wstring();
    char* name = call(wide.c_str());
    if (name == nullptr) {
        return {};
    }
    std::string text = name;
    ::HeapFree(::GetProcessHeap(), 0, name);
    return text;
}

// Wine starts a Linux program without a handle to wait on: the command
// writes its status into a file of its own, whole once renamed, and that
// file is waited for.
bool run_on_host(const std::string& command)
{
    if (!under_wine()) {
        return false;
    }
    static std::atomic<unsigned> serial{0};
    const std::filesystem::path status =
        std::filesystem::temp_directory_path() /
        ("zembrill-host-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(serial++));
    const std::string host_status = host_path(FileUtils::to_utf8(status));
    const std::string script = command + "; echo $? > " + quoted(host_status + ".part") + " && mv " +
                               quoted(host_status + ".part") + " " + quoted(host_status);
    std::wstring line = L"sh -c \"" + FileUtils::to_path(script).wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &started)) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::error_code error;
    while (!std::filesystem::exists(status, error)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    int code = -1;
    std::ifstream(status) >> code;
    std::filesystem::remove(status, error);
    return code == 0;
}

bool set_immutable(const std::string& path, bool immutable)
{
    const std::string host = host_path(path);
    return !host.empty() && run_on_host(std::string("chattr ") + (immutable ? "+i " : "-i ") + quoted(host));
}

} // namespace zembrill_test
