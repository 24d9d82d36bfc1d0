// SPDX-License-Identifier: Apache-2.0
#include "run_program.hpp"

#include "core/utf8_path.hpp"

#include <windows.h>

#include <gtest/gtest.h>

namespace zembrill_test {
namespace {

// One argument as CommandLineToArgvW reads it back: quoted, with the
// backslashes before a quote doubled.
std::wstring quoted(const std::wstring& argument)
{
    std::wstring text = L"\"";
    // Backslashes are counted, not written, until the next character shows whether they must be
    // doubled.
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes three: two that read back as one, and one that
        // escapes the quote. Before any other character the count is written unchanged.
        text.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        text.push_back(c);
    }
    // Backslashes at the end stand before the closing quote, so they are doubled too, or they
    // would escape it.
    text.append(backslashes * 2, L'\\');
    text.push_back(L'"');
    return text;
}

std::wstring wide(const std::string& utf8)
{
    return FileUtils::to_path(utf8).wstring();
}

// An inheritable temporary file the child writes into; deleted on close.
HANDLE temporary_output()
{
    wchar_t folder[MAX_PATH];
    wchar_t name[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    ::GetTempFileNameW(folder, L"zbr", 0, name);
    // TRUE makes the handle inheritable, without which the child could not write to it.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // GetTempFileNameW has already created the file, so CREATE_ALWAYS is needed to open it again.
    return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

std::string contents(HANDLE file)
{
    std::string text;
    ::SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        text.append(buffer, got);
    }
    // The C runtime writes "\n" as "\r\n" here; a lone "\r" stays.
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
        // Only the "\r" goes, and the search resumes at the "\n", so "\r\r\n" ends as "\r\n".
        text.erase(at, 1);
    }
    return text;
}

} // namespace

ProgramRun run_program(const std::string& program, const std::vector<std::string>& arguments)
{
    ProgramRun run;
    // The program is also the first word of the command line, as the child expects its arguments
    // to follow its own name.
    std::wstring command_line = quoted(wide(program));
    for (const std::string& argument : arguments) {
        command_line += L" " + quoted(wide(argument));
    }
    const HANDLE out = temporary_output();
    const HANDLE err = temporary_output();
    if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "no temporary files";
        return run;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // With this flag all three handles are taken from here, so standard input has to be filled in
    // too.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    const std::wstring program_wide = wide(program);
    // CreateProcessW may write into the command line, hence the modifiable buffer. TRUE lets the
    // child inherit the two files.
    if (!::CreateProcessW(program_wide.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                          &startup, &process)) {
        ADD_FAILURE() << "cannot start " << program << " (error " << ::GetLastError() << ")";
    } else {
        ::WaitForSingleObject(process.hProcess, INFINITE);
        DWORD status = 0;
        ::GetExitCodeProcess(process.hProcess, &status);
        run.status = static_cast<int>(status);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
        // Read only after the wait, when the child has written everything.
        run.out = contents(out);
        run.err = contents(err);
    }
    ::CloseHandle(out);
    ::CloseHandle(err);
    return run;
}

} // namespace zembrill_test
