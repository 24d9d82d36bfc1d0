// SPDX-License-Identifier: Apache-2.0
// The mirror in the window: its start, the stop button, the question before
// a run that would change most of the copy, closing during a run, and what
// the panel and the list of problems keep once it is over.
#include "core/path_text.hpp"
#include "ui/interface.hpp"
#include "ui/mirror_facts.hpp"
#include "ui/panel_writer.hpp"
#include "ui/run_end_text.hpp"
#include "ui/run_record.hpp"

#include "settings/run_log.hpp"
#include "words/failure_text.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>

void Interface::sync_directories()
{
    if (!selected_ || selected_->side != SideId::left) {
        return;
    }
    const std::string item = selected_->item;
    if (!exclude_unread_.empty()) {
        // Without the patterns the person saved, the mirror would delete on
        // the copy what they protect.
        set_action(unread_patterns_text);
        return;
    }
    if (mirror_running_.exchange(true)) {
        return; // one mirror at a time
    }
    mirror_owns_panel_.store(true);
    ++mirrors_started_;
    const std::string source = FileUtils::join_path(left_side.path(), item);
    const std::string target = FileUtils::join_path(right_side.path(), item);
    FileSync::MirrorOptions options = mirror_options;
    // The rule the rows and the count were judged by; its patterns go with
    // the run and stay while it lasts.
    options.rule = rule_.rule;
    options.moves = options.moves && moves_;
    if (keep_versions_) {
        options.versions.folder = FileUtils::join_path(right_side.path(), FileSync::versions_folder_name);
        options.versions.prefix = {FileUtils::parent_and_name(target).name};
    }
    mirror_stop_ = std::stop_source();
    {
        const std::lock_guard lock(problems_mutex_);
        problems_.clear();
    }
    panel_.update([](PanelState& state) {
        state.mirror_running = true;
        state.problems_offer.clear();
    });
    const bool started = start_worker([this, source, target, item, button = mirror_stop_, patterns = rule_.patterns,
                                       options = std::move(options)](std::stop_token stop) mutable {
        // However the run ends (even by an exception), the window has its
        // panel and "Synchroniser" back, and hears of the end once.
        struct Running {
            Interface& window;
            const std::string& item;
            ~Running()
            {
                window.mirror_owns_panel_.store(false);
                window.mirror_running_.store(false);
                window.panel_.update([](PanelState& state) { state.mirror_running = false; });
                window.post([&window = window, item = item] { window.mirror_finished(item); });
            }
        } running{*this, item};
        // The stop button ends the run after the file in hand; closing the
        // window (the worker's own stop) does too, and does not wait for a
        // long file either.
        const std::stop_callback closing(stop, [&button] { button.request_stop(); });
        options.stop = button.get_token();
        options.stop_now = stop;
        // A run that would delete or replace most of the copy asks first;
        // a stop meanwhile is "cancel".
        options.confirm_mass_change = [this, target, token = options.stop](const FileSync::PlannedChange& change) {
            return confirm_mass_change(change, target, token);
        };
        run_mirror(source, target, options);
    }).has_value();
    if (!started) {
        // No mirror runs: "Synchroniser" works again, and the panel is the window's.
        --mirrors_started_;
        mirror_owns_panel_.store(false);
        mirror_running_.store(false);
        panel_.update([](PanelState& state) { state.mirror_running = false; });
    }
}

void Interface::run_mirror(const std::string& source, const std::string& target,
                           const FileSync::MirrorOptions& options)
{
    const auto started = std::chrono::system_clock::now();
    // The mirror's thread only keeps the facts; the window's tick words them.
    PanelWriter writer(*this);
    MirrorFacts facts;
    {
        const std::lock_guard lock(shown_facts_mutex_);
        shown_facts_ = &facts;
        facts_writer_ = &writer;
    }
    const FileSync::MirrorResult result = FileSync::sync_directories(source, target, facts, options);
    {
        const std::lock_guard lock(shown_facts_mutex_);
        shown_facts_ = nullptr;
        facts_writer_ = nullptr;
    }
    facts.write_to(writer); // what came after the last tick, before the run's end
    const bool wrote = writer.mirror_ended(result);
    const bool stopped = !result.completed && !result.refused && !result.failure;
    // Every run is logged, one closed with the window too; a log that
    // cannot be written is said, and the run stands.
    std::string log_problem;
    if (const std::error_code error = FileUtils::append_run(
            settings_, window_run_record(source, target, result, writer.left_out_entries(), stopped, started))) {
        log_problem = "The log of runs could not be written: " +
                      FileUtils::describe(error, FileUtils::run_log_path(settings_));
    }
    if (options.stop_now.stop_requested()) {
        return; // the window is closing: nothing more is shown
    }
    show_run_end(result, writer.left_out_entries(), stopped, log_problem);
    // A run stopped by the button wrote what it copied so far.
    if (wrote || stopped) {
        refresh_lists();
    }
}

void Interface::show_run_end(const FileSync::MirrorResult& result, const std::vector<FileUtils::Failure>& left_out,
                             bool stopped, const std::string& log_problem)
{
    {
        const std::lock_guard lock(problems_mutex_);
        problems_ = left_out;
    }
    const std::string offer = problems_offer(left_out.size());
    panel_.update([&](PanelState& state) { state.problems_offer = offer; });
    if (result.refused || (!result.completed && !stopped)) {
        if (!log_problem.empty()) {
            set_action(panel_state().action + "\n" + log_problem);
        }
        flush();
        return; // the refusal or the failure that ended the run stays in sight
    }
    std::string action = run_summary(result, left_out.size(), stopped);
    if (!log_problem.empty()) {
        action += "\n" + log_problem;
    } else if (const std::int64_t kept = entries_kept(result); kept > 0) {
        action += "\n" + versions_kept_text(kept, result.versions_run);
    } else if (!left_out.empty()) {
        action += "\n" + problem_row(left_out.back());
    }
    if (stopped) {
        // Stopped mid-run: the panel at rest, as a finished run leaves it.
        set_status(FileSync::at_rest_status);
        set_statistics("\n\n\n\n");
        set_bar_value(FileSync::ProgressBar::files, 0);
        set_bar_value(FileSync::ProgressBar::size, 0);
    }
    set_action(action, left_out.empty() ? FileSync::TextColour::green : FileSync::TextColour::red);
    flush();
}

void Interface::stop_mirror()
{
    if (mirror_running_.load()) {
        mirror_stop_.request_stop();
    }
}

bool Interface::may_close()
{
    if (!mirror_running_.load()) {
        return true;
    }
    return view_.ask(close_during_mirror_question());
}

void Interface::refresh()
{
    start_refresh();
}

std::vector<std::string> Interface::problem_rows() const
{
    const std::lock_guard lock(problems_mutex_);
    std::vector<std::string> rows;
    rows.reserve(problems_.size());
    for (const FileUtils::Failure& failure : problems_) {
        rows.push_back(problem_row(failure));
    }
    return rows;
}

void Interface::show_problems()
{
    const std::vector<std::string> rows = problem_rows();
    if (!rows.empty()) {
        view_.show_problem_list(problems_title, rows);
    }
}

bool Interface::confirm_mass_change(const FileSync::PlannedChange& change, const std::string& copy, const std::stop_token& stop)
{
    if (!ask_mass_change_.load()) {
        return true;
    }
    // Shared with the posted question: either side may be the last to go.
    struct Answer {
        std::mutex mutex;
        std::condition_variable_any given;
        std::optional<bool> go_on;
    };
    auto answer = std::make_shared<Answer>();
    post([this, answer, stop, question = mass_change_question(change, copy)] {
        // A run stopped before its question came up asks nothing.
        const bool go_on = !stop.stop_requested() && view_.ask(question);
        {
            const std::lock_guard lock(answer->mutex);
            answer->go_on = go_on;
        }
        answer->given.notify_all();
    });
    std::unique_lock lock(answer->mutex);
    // A stop, or the window closing (which drops the question and stops
    // every worker), ends the wait: the answer is then "cancel".
    answer->given.wait(lock, stop, [&] { return answer->go_on.has_value(); });
    return answer->go_on.value_or(false);
}
