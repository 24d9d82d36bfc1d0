// SPDX-License-Identifier: Apache-2.0
#include "window_fixture.hpp"

#include <system_error>

#include "settings/config_location.hpp"
#include "settings/saved_pair.hpp"

#include <thread>

namespace zembrill_test {

// Runs the window logic with no window drawn: the view stores what it is told to show, and the
// fixture builds the logic on temporary folders, polls it and closes it. Opening hands the logic a
// thread starter that counts running workers. The waiting helpers then stand in for the timers,
// calling apply_panel and process_queue before each look at the view. A mirror can be parked
// inside its action callback and let go later, through two flags guarded by hold_mutex_. Once the
// logic is closed, any call that still reaches the view is counted.
void RecordingView::called()
{
    if (closed) {
        ++calls_after_close;
    }
}

void RecordingView::show_rows(SideId side, const std::vector<std::string>& shown)
{
    called();
    rows[index(side)] = shown;
    listed[index(side)] = shown;
    selected_side.reset();
}

void RecordingView::show_row(SideId side, std::size_t row, const std::string& text)
{
    called();
    // A row past the end of the last list shown throws std::out_of_range instead of writing
    // outside it.
    rows[index(side)].at(row) = text;
}

void RecordingView::show_selection(std::optional<SideId> side, std::size_t row)
{
    called();
    selected_side = side;
    selected_row = row;
}

void RecordingView::show_root(SideId side, const std::string& text)
{
    called();
    roots[index(side)] = text;
}

void RecordingView::show_paths(const std::string& first, const std::string& second)
{
    called();
    first_path = first;
    second_path = second;
}

void RecordingView::show_path_colours(bool first, bool second)
{
    called();
    first_exists = first;
    second_exists = second;
}

void RecordingView::show_panel(const PanelState& state)
{
    called();
    // Only changes are kept: after a panel at A, the states A, B, B, A add B and A.
    if (state.status != panel.status) {
        statuses.push_back(state.status);
    }
    panel = state;
}

std::optional<std::string> RecordingView::choose_folder(const std::string& start)
{
    called();
    return folder_dialog ? folder_dialog(start) : std::nullopt;
}

bool RecordingView::ask(const Question& question)
{
    called();
    questions.push_back(question);
    return answer && answer(question);
}

std::optional<std::string> RecordingView::edit_patterns(const PatternEditor&, const std::string& text)
{
    called();
    patterns_shown = text;
    return pattern_editor ? pattern_editor(text) : std::nullopt;
}

void RecordingView::show_problem_list(const std::string& title, const std::vector<std::string>& rows)
{
    called();
    problems_title = title;
    problems = rows;
}

std::optional<std::size_t> RecordingView::selected(SideId side) const
{
    return selected_side == side ? std::optional<std::size_t>(selected_row) : std::nullopt;
}

void WindowTest::SetUp()
{
    TempTree::SetUp();
    build("", {{"left/"}, {"right/"}, {"config/"}});
    FileUtils::save_directories(settings(), left(), right());
}

void WindowTest::TearDown()
{
    // The workers are joined before the base class tears down the tree they work in.
    close();
    TempTree::TearDown();
}

std::string WindowTest::left(const std::string& relative) const
{
    return path(relative.empty() ? "left" : "left/" + relative);
}

FileUtils::ConfigLocation WindowTest::settings() const
{
    return {path("config"), path("config") + "/directories.json"};
}

std::string WindowTest::right(const std::string& relative) const
{
    return path(relative.empty() ? "right" : "right/" + relative);
}

void WindowTest::make(const std::string& relative, std::uint64_t size) const
{
    build("", {{relative, size}});
}

Interface& WindowTest::open(DiskAccess disk)
{
    window = std::make_unique<Interface>(view, roots ? *roots : RootPair{left(), right()}, settings(), std::move(disk),
                                         [this](WorkerSet::Task task) {
                                             // Thrown before the count goes up, so a refused
                                             // worker is not waited for; std::jthread reports a
                                             // failed start with this same error.
                                             if (refuse_threads.load()) {
                                                 throw std::system_error(std::make_error_code(
                                                     std::errc::resource_unavailable_try_again));
                                             }
                                             {
                                                 const std::lock_guard lock(workers_mutex_);
                                                 // Counted before the thread exists: counted inside
                                                 // it, wait_for_workers(0) could return before a
                                                 // worker just handed over had begun.
                                                 ++workers_running_;
                                             }
                                             return std::jthread([this, task = std::move(task)](std::stop_token stop) {
                                                 task(std::move(stop));
                                                 const std::lock_guard lock(workers_mutex_);
                                                 --workers_running_;
                                                 workers_changed_.notify_all();
                                             });
                                         });
    window->start();
    EXPECT_TRUE(wait_until_marked());
    return *window;
}

// A second call returns at once, so a test may close the window itself ahead of TearDown.
void WindowTest::close()
{
    // As the view's destructor does: every worker stopped and joined. Then
    // the timers may still fire once before the view goes: nothing reaches it.
    if (!window) {
        return;
    }
    release_mirror(); // a held mirror could not hear its stop
    window->close();
    view.closed = true;
    window->apply_panel();
    window->process_queue();
    window.reset();
}

bool WindowTest::start_held_mirror(Interface& logic, std::size_t row)
{
    logic.on_select(SideId::left, row);
    if (!wait_until([&] { return view.panel.status == "A l'arrêt"; })) {
        return false;
    }
    // The hook goes in before the mirror starts, or its first actions could pass unheld.
    hold_mirror();
    logic.sync_directories();
    return wait_until_mirror_held();
}

void WindowTest::hold_mirror()
{
    window->mirror_options.on_action = [this](const FileSync::PlannedAction&) {
        std::unique_lock lock(hold_mutex_);
        mirror_held_ = true;
        hold_changed_.notify_all();
        // The flag is tested before sleeping, so a release that came first is not lost; it stays
        // set, and later actions pass straight through.
        hold_changed_.wait(lock, [this] { return mirror_released_; });
    };
}

bool WindowTest::wait_until_mirror_held()
{
    std::unique_lock lock(hold_mutex_);
    return hold_changed_.wait_for(lock, std::chrono::seconds(20), [this] { return mirror_held_; });
}

void WindowTest::release_mirror()
{
    {
        const std::lock_guard lock(hold_mutex_);
        mirror_released_ = true;
    }
    hold_changed_.notify_all();
}

// A mirror held on purpose still counts as running: pass 1 to wait for the others alone.
bool WindowTest::wait_for_workers(int still_running)
{
    std::unique_lock lock(workers_mutex_);
    return workers_changed_.wait_for(lock, std::chrono::seconds(20),
                                     [&] { return workers_running_ <= still_running; });
}

bool WindowTest::wait_until(const std::function<bool()>& condition)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        window->apply_panel();
        window->process_queue();
        // Tested before the clock, so the condition is tried at least once, and once more after a
        // slow last pass.
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() > give_up) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool WindowTest::wait_until_marked(std::uint64_t after)
{
    return wait_until([this, after] {
        // Rows of an earlier list may already be marked: with `after` at 3, only generation 4 or
        // later counts.
        if (window->list_generation() <= after) {
            return false;
        }
        for (const SideId side : {SideId::left, SideId::right}) {
            for (const std::string& row : view.list(side)) {
                if (row.rfind("... ", 0) == 0) {
                    return false;
                }
            }
        }
        return view.panel.status == "A l'arrêt";
    });
}

} // namespace zembrill_test
