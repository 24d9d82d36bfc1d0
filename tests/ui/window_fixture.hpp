// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "support/temp_tree.hpp"
#include "ui/interface.hpp"
#include "ui/window_view.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zembrill_test {

// A view that keeps what the window logic last told it.
class RecordingView : public WindowView {
public:
    void show_rows(SideId side, const std::vector<std::string>& rows) override;
    void show_row(SideId side, std::size_t index, const std::string& text) override;
    void show_selection(std::optional<SideId> side, std::size_t index) override;
    void show_root(SideId side, const std::string& text) override;
    void show_paths(const std::string& first, const std::string& second) override;
    void show_path_colours(bool first_exists, bool second_exists) override;
    void show_panel(const PanelState& state) override;
    void paint_now() override {}
    void scroll_lists(int rows) override { scrolled += rows; }
    std::optional<std::string> choose_folder(const std::string& start) override;
    bool ask(const Question& question) override;
    void show_problem_list(const std::string& title, const std::vector<std::string>& rows) override;
    std::optional<std::string> edit_patterns(const PatternEditor& texts, const std::string& text) override;

    const std::vector<std::string>& list(SideId side) const { return rows[index(side)]; }
    // The selected row, if it is on `side`.
    std::optional<std::size_t> selected(SideId side) const;

    std::array<std::vector<std::string>, 2> rows;
    // Each list as show_rows last drew it, before any marker.
    std::array<std::vector<std::string>, 2> listed;
    std::optional<SideId> selected_side;
    std::size_t selected_row = 0;
    std::array<std::string, 2> roots;
    std::string first_path;
    std::string second_path;
    std::optional<bool> first_exists;
    std::optional<bool> second_exists;
    PanelState panel;
    // Each new status line shown, in order (tests clear it when they like).
    std::vector<std::string> statuses;
    int scrolled = 0;
    // Answers the folder dialog; none (cancelled) when empty.
    std::function<std::optional<std::string>(const std::string& start)> folder_dialog;
    // Every question asked, in order, and who answers them (none: "cancel").
    std::vector<Question> questions;
    std::function<bool(const Question&)> answer;
    // The last list of problems shown.
    std::string problems_title;
    std::vector<std::string> problems;
    // Answers the patterns' editor from the text it opened with; none
    // (Annuler) when empty. The text it last opened with.
    std::function<std::optional<std::string>(const std::string& text)> pattern_editor;
    std::string patterns_shown;
    // Set once the window is closed: nothing may reach the view afterwards.
    bool closed = false;
    int calls_after_close = 0;

private:
    static std::size_t index(SideId side) { return side == SideId::left ? 0 : 1; }
    void called();
};

// Two roots, left/ and right/, in a temporary folder, the settings file in
// it too, and the window logic on them with a recording view. The test's
// thread is the interface thread: waiting runs the view's two timers.
class WindowTest : public TempTree {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string left(const std::string& relative = "") const;
    std::string right(const std::string& relative = "") const;
    // Where the window saves its roots: config/ of the temporary folder.
    FileUtils::ConfigLocation settings() const;
    // A file of `size` bytes, or a folder when the path ends in "/", below
    // the temporary folder ("left/Photos/a.jpg").
    void make(const std::string& relative, std::uint64_t size = 0) const;

    // The window on left/ and right/ (or on `roots` when set), once its
    // first marking pass is over.
    Interface& open(DiskAccess disk = real_disk());
    std::optional<RootPair> roots;
    // Closes the window as the person does, workers still running.
    void close();
    // Until every worker the window started has ended but `still_running`
    // (false after 20 s): whatever they handed back is then waiting for the
    // timers.
    bool wait_for_workers(int still_running = 0);

    // Runs the view's timers until `condition` holds (false after 20 s).
    bool wait_until(const std::function<bool()>& condition);
    // Until a refresh newer than `after` has shown its rows, no row is
    // pending and the status line is back at rest.
    bool wait_until_marked(std::uint64_t after = 0);

    // Selects the left row `row` and starts a mirror of it that waits at its
    // first write (after "Transferring files...") until release_mirror().
    bool start_held_mirror(Interface& logic, std::size_t row = 0);
    // The window's next mirrors wait at their first write until
    // release_mirror(); wait_until_mirror_held() waits for one to get there.
    void hold_mirror();
    bool wait_until_mirror_held();
    void release_mirror();

    RecordingView view;
    std::unique_ptr<Interface> window;
    // While set, every worker thread the window asks for is refused, as a
    // system out of threads refuses it.
    std::atomic<bool> refuse_threads{false};

private:
    std::mutex workers_mutex_;
    std::condition_variable workers_changed_;
    int workers_running_ = 0;

    std::mutex hold_mutex_;
    std::condition_variable hold_changed_;
    bool mirror_held_ = false;
    bool mirror_released_ = false;
};

} // namespace zembrill_test
