// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

#include <windows.h>

// The small window that lists a run's entries left out, one row each,
// beside the main window (not modal). Made at the first showing, and
// remade if the person closed it.
class ProblemList {
public:
    ProblemList() = default;
    ~ProblemList();
    ProblemList(const ProblemList&) = delete;
    ProblemList& operator=(const ProblemList&) = delete;

    void show(HWND owner, HFONT font, UINT dpi, const std::string& title, const std::vector<std::string>& rows);
    HWND window() const { return window_; }
    HWND list() const { return list_; }

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    HWND window_ = nullptr;
    HWND list_ = nullptr;
};
