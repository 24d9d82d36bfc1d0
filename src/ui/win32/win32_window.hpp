// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ui/interface.hpp"
#include "ui/win32/problem_list.hpp"
#include "ui/window_view.hpp"

#include <array>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include <commctrl.h>

// The window drawn with the Win32 controls: two sides above, the status
// panel below. It draws what the window logic tells it and forwards the
// person's actions; two timers read the logic's panel (about display rate)
// and drain the marking queue (every 100 ms). Texts cross from the logic's
// UTF-8 to the controls' UTF-16 here and nowhere else.
class Win32Window final : public WindowView {
public:
    struct SideControls {
        HWND button = nullptr; // "Changer de directory"
        HWND label = nullptr;  // the root's path
        HWND list = nullptr;
    };

    // Creates the window maximised and hands the first refresh to a worker.
    Win32Window(const RootPair& roots, FileUtils::ConfigLocation settings, DiskAccess disk = real_disk());
    // Stops and joins every worker, then destroys the window if still there.
    ~Win32Window() override;
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    Interface& logic() { return *logic_; }
    HWND handle() const { return window_; }
    const SideControls& side(SideId which) const { return sides_[index(which)]; }
    // The colour a path or action line is drawn in.
    COLORREF text_colour(HWND label) const;

    // The system's folder dialog; tests answer in its place.
    std::function<std::optional<std::string>(const std::string& start)> choose_folder_dialog;
    // Called once the window is destroyed (the program then leaves its loop).
    std::function<void()> on_destroyed;
    // Answers the modal questions in tests; the window's question box when empty.
    std::function<bool(const Question& question)> answer_question;
    // The window's keys, whichever of its controls has the focus (F5: both
    // roots listed again). The message loop calls it first; true when the
    // message was one of them and is done.
    bool translate_key(const MSG& message);
    const ProblemList& problem_list() const { return problems_; }

    HWND status_label = nullptr;
    HWND stats_first_path_label = nullptr;
    HWND stats_second_path_label = nullptr;
    HWND stats_compare_label = nullptr;
    HWND stats_action_label = nullptr;
    HWND stats_sync_label = nullptr;
    HWND files_progress_bar = nullptr;
    HWND size_progress_bar = nullptr;
    HWND stats_sync_button = nullptr;
    HWND stop_button = nullptr;     // beside "Synchroniser", working while a mirror runs
    HWND problems_button = nullptr; // the last run's list of problems, when it left anything out
    // The run's choices, on the line below "Synchroniser": the versions box,
    // the dates box, the patterns' editor and whether patterns are in force.
    HWND keep_versions_box = nullptr;
    HWND compare_times_box = nullptr;
    HWND exclusions_button = nullptr;
    HWND exclusions_label = nullptr;

    // WindowView
    void show_rows(SideId side, const std::vector<std::string>& rows) override;
    void show_row(SideId side, std::size_t index, const std::string& text) override;
    void show_selection(std::optional<SideId> side, std::size_t index) override;
    void show_root(SideId side, const std::string& text) override;
    void show_paths(const std::string& first, const std::string& second) override;
    void show_path_colours(bool first_exists, bool second_exists) override;
    void show_panel(const PanelState& state) override;
    void paint_now() override;
    void scroll_lists(int rows) override;
    std::optional<std::string> choose_folder(const std::string& start) override;
    bool ask(const Question& question) override;
    void show_problem_list(const std::string& title, const std::vector<std::string>& rows) override;
    std::optional<std::string> edit_patterns(const PatternEditor& texts, const std::string& text) override;

private:
    // A label drawn by the window: every line elided, its own colour.
    struct LineLabel {
        std::wstring text;
        COLORREF colour = 0;
        bool cut = false; // the last drawing elided a line
    };

    static std::size_t index(SideId which) { return which == SideId::left ? 0 : 1; }
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    static LRESULT CALLBACK list_procedure(HWND list, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id,
                                           DWORD_PTR window);
    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
    void create_controls();
    HWND create_line_label();
    void set_line_text(HWND label, const std::string& text);
    void set_colour(HWND label, COLORREF colour);
    void apply_font(UINT dpi);
    void lay_out();
    // Draws again the lists whose drawing a row change turned off.
    void draw_held_rows();
    // Input (win32_window_input.cpp).
    LRESULT list_message(HWND list, UINT message, WPARAM wparam, LPARAM lparam);
    void wheel(WPARAM wparam, LPARAM lparam);
    // Gives the other list the top row of `list`: the rows stay side by side
    // whatever scrolled it (keys, a selection moving, a drag past the edge).
    void align_lists(HWND list);
    void on_button(int id);
    bool remember_focus(bool active);
    // What failed, in the action line, without letting anything escape.
    void report_failure(const std::exception& error);
    void report_failure(const char* what);
    bool draw_line_label(const DRAWITEMSTRUCT& item);
    // Draws one row of a list from the logic's rows.
    bool draw_list_row(const DRAWITEMSTRUCT& item);
    // A list's row as the logic holds it, in UTF-16; none past the last.
    std::optional<std::wstring> row_text(HWND list, WPARAM row) const;
    void answer_tooltip(NMTTDISPINFOW& request);

    HWND window_ = nullptr;
    HWND tooltip_ = nullptr;
    HFONT font_ = nullptr;
    UINT dpi_ = 96;
    int line_height_ = 16;
    std::array<SideControls, 2> sides_{};
    // A drain's row changes are drawn once, after the last of them.
    bool batching_rows_ = false;         // a drain is applying row changes
    std::array<bool, 2> rows_held_{};    // a list's drawing is off until the batch ends
    // Each list's rows as drawn: the lists hold no strings of their own
    // (LBS_NODATA), and answer LB_GETTEXT from these.
    std::array<std::vector<std::wstring>, 2> rows_;
    HWND spacer_label_ = nullptr;
    HWND focused_ = nullptr; // the control to focus again when the window is active again
    std::map<HWND, LineLabel> line_labels_;
    ProblemList problems_;
    std::unique_ptr<Interface> logic_;
};
