// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ui/status_panel.hpp"
#include "engine/mirror.hpp"
#include "settings/config_location.hpp"
#include "ui/marking_pass.hpp"
#include "ui/mass_change.hpp"
#include "ui/merged_listing.hpp"
#include "ui/panel_model.hpp"
#include "ui/posted_tasks.hpp"
#include "ui/side.hpp"
#include "ui/start_roots.hpp"
#include "ui/update_queue.hpp"
#include "ui/window_rule.hpp"
#include "ui/window_view.hpp"
#include "ui/worker_set.hpp"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

// What the window asks of the disk; tests put slow or watching versions here.
struct DiskAccess {
    std::function<bool(const std::string& path)> exists;
    std::function<std::vector<std::string>(const std::string& root)> list_root;
};

// The real disk: existence tests that follow links, a root's names.
DiskAccess real_disk();

// The window's logic, with no toolkit: the two sides and their rows, the
// marking passes and their queue, the selection and which operation may
// run, the status panel's model and the workers. A view draws what it is
// told (WindowView) and forwards the person's actions here; every call but
// the StatusPanel's comes from the interface thread.
class MirrorFacts;
class PanelWriter;

class Interface final : public FileSync::StatusPanel {
public:
    struct Selection {
        SideId side = SideId::left;
        std::string item; // the exact name
    };

    // `settings`: where a root the person chooses is saved.
    Interface(WindowView& view, const RootPair& roots, FileUtils::ConfigLocation settings, DiskAccess disk = real_disk(),
              WorkerSet::Starter start_thread = {});
    ~Interface() override;
    Interface(const Interface&) = delete;
    Interface& operator=(const Interface&) = delete;

    // Shows the roots and hands the first refresh to a worker.
    void start();
    // Stops every worker and waits for them; the view hears nothing more.
    void close();

    // ---- the person's actions, forwarded by the view --------------------
    // A row of one list was selected (pressed, even when already selected).
    void on_select(SideId side, std::size_t row);
    // The "Changer de directory" button of one side.
    void ask_directory(SideId side);
    // The Synchroniser command: mirrors the item selected in the left list.
    void sync_directories();
    // The stop button ("Arrêter"): the running mirror ends after the file
    // in hand, as a first Ctrl+C ends the command line's.
    void stop_mirror();
    // The window is being closed: true when it may go. During a mirror the
    // person is asked first (closing stops the run).
    bool may_close();
    // F5: both roots listed again and marked anew, as after a root change.
    void refresh();
    // The button beside the action line: the last run's entries left out,
    // every one, in a list window.
    void show_problems();
    // Asked on the mirror's thread before a run that would delete or
    // replace most of the copy `copy`: the question goes to the interface
    // thread and this waits for the answer. A stop (the button, the window
    // closing) is "cancel". True at once when the settings turned it off.
    bool confirm_mass_change(const FileSync::PlannedChange& change, const std::string& copy, const std::stop_token& stop);
    // One wheel event over either list: one row up (positive delta) or down.
    void sync_scroll(int delta);
    // The "Garder les versions (30 jours)" box: the next mirrors keep what
    // they replace or delete in the right root's .zembrill-versions. Saved
    // with the roots.
    void set_keep_versions(bool on);
    // The "Comparer aussi les dates" box: files of one size are the same
    // only when their modification times agree too. Saved with the roots;
    // the rows are marked again and the selection counted again by the new
    // rule, which the next mirror asks too.
    void set_compare_times(bool on);
    // The "Exclusions…" button: the patterns' editor, and what it gives
    // back on OK taken as the patterns.
    void edit_exclusions();
    // The patterns, one a line as typed: what they name below an item is
    // left out on both sides by the marking, the count and the mirror.
    // Saved with the roots; the rows marked and the selection counted
    // again, as for the box.
    void set_exclusions(const std::vector<std::string>& lines);

    // ---- the view's timers ----------------------------------------------
    // About display rate: shows the panel's latest state and carries out
    // what workers handed back.
    void apply_panel();
    // Every 100 ms: applies waiting marking messages to the rows, for at
    // most drain_budget once one is applied.
    void process_queue();
    // How long one drain may apply messages (at least one each drain).
    std::chrono::steady_clock::duration drain_budget = std::chrono::milliseconds(50);
    // What every mirror starts from; the window adds its worker's stop.
    // (A test holds a run at its first write through `on_action`.)
    FileSync::MirrorOptions mirror_options;

    // ---- operations -------------------------------------------------------
    // Rebuilds both lists from the roots and starts a marking pass. Lists on
    // the calling thread; the rows change on the interface thread.
    void update_listboxes();
    // The refresh on a worker: the interface thread never waits on a disk.
    void start_refresh();
    // Shows the item's two paths and starts a count for it.
    void update_stats(const std::string& item);

    // ---- the status panel the engine reports to (any thread) --------------
    void set_status(const std::string& text) override;
    void set_summary(const std::string& text) override;
    void set_action(const std::string& text) override;
    void set_action(const std::string& text, FileSync::TextColour colour) override;
    void set_statistics(const std::string& text) override;
    void set_bar_value(FileSync::ProgressBar bar, std::int64_t value) override;
    void set_bar_maximum(FileSync::ProgressBar bar, std::int64_t maximum) override;
    void flush() override;
    void refresh_lists() override;

    // A count's change, dropped once the count was asked to stop.
    bool update_for_count(const std::stop_token& stop, const PanelModel::Change& change);

    // ---- what the view and tests read -------------------------------------
    const Side& side(SideId which) const { return which == SideId::left ? left_side : right_side; }
    std::optional<Selection> selection() const { return selected_; }
    PanelState panel_state() const { return panel_.state(); }
    int mirrors_started() const { return mirrors_started_.load(); }
    bool keep_versions() const { return keep_versions_; }
    bool compare_times() const { return compare_ == FileUtils::Compare::time; }
    const std::vector<std::string>& exclusions() const { return exclude_; }
    bool ask_mass_change() const { return ask_mass_change_.load(); }
    // The last mirror's entries left out, as the list of problems shows them.
    std::vector<std::string> problem_rows() const;
    // While a mirror runs, the status line, bars, action and statistics are
    // its own, until it has reset them and refreshes the lists.
    bool mirror_running() const { return mirror_owns_panel_.load(); }
    // The refresh whose rows the lists show; marking messages of older ones are dropped.
    std::uint64_t list_generation() const { return list_generation_; }
    UpdateQueue& update_queue() { return update_queue_; }

    // Counts started so far: the generation of the newest count.
    std::atomic<std::uint64_t> compare_id{0};

private:
    Side& own_side(SideId which) { return which == SideId::left ? left_side : right_side; }
    // Hands `task` to the interface thread (done at its next apply_panel),
    // unless the window is closing.
    void post(std::function<void()> task);
    void show_panel_changes();
    // The running mirror's facts since the last tick, worded into the panel.
    void show_mirror_facts();
    // The worker's stop source; none when no thread could be started, which
    // the action line then says (nothing is left half started).
    std::optional<std::stop_source> start_worker(std::function<void(std::stop_token)> task);
    void show_rows(const MergedListing& listing, const MarkingInput& input);
    void start_marking(MarkingInput input);
    void apply_marking(const UpdateMessage& message);
    void show_path_colours(std::uint64_t id, bool first_exists, bool second_exists);
    // Selects the selected item's row again after the rows were rebuilt, or
    // drops the selection and its details when its item has no row there.
    void reselect();
    // After a root change: the selection counted again against the new
    // roots, or, with nothing selected, no details of the old roots left.
    void recount_selection();
    // Empties the path lines and the summary, and supersedes their count.
    void clear_details();
    // The mirror on its worker, and what the panel and the list of problems
    // keep of it once it is over.
    void run_mirror(const std::string& source, const std::string& target, const FileSync::MirrorOptions& options);
    void show_run_end(const FileSync::MirrorResult& result, const std::vector<FileUtils::Failure>& left_out,
                      bool stopped, const std::string& log_problem);
    // On the interface thread once a mirror is over: a save failure held
    // back is shown, and the selection counted again as the copy now is.
    void mirror_finished(const std::string& item);
    // Writes the roots and the versions box to the settings file; a failure
    // is said in the action line (once a running mirror gives it back).
    void save_settings();
    // After the box or the patterns changed: the rule rebuilt, saved, the
    // rows marked anew and the selection counted again by it.
    void apply_rule_change();

    WindowView& view_;
    const FileUtils::ConfigLocation settings_;
    std::thread::id interface_thread_ = std::this_thread::get_id();
    DiskAccess disk_;
    Side left_side;
    Side right_side;
    PanelModel panel_;
    UpdateQueue update_queue_;
    WorkerSet workers_;

    PostedTasks posted_;

    std::optional<Selection> selected_;     // interface thread only
    bool keep_versions_ = false;            // interface thread only
    std::string settings_problem_;          // said at start
    // A failure to show once the running mirror has given the action line
    // back (a root saved during the mirror).
    std::string deferred_action_;           // interface thread only
    std::uint64_t list_generation_ = 0;     // interface thread only
    std::stop_source marking_stop_;         // interface thread only
    std::stop_source count_stop_;           // under the panel's lock
    std::atomic<std::uint64_t> refreshes_started_{0};
    std::atomic<bool> mirror_running_{false};
    std::atomic<bool> mirror_owns_panel_{false};
    std::atomic<int> mirrors_started_{0};
    std::atomic<bool> copy_missing_said_{false}; // the action line says the copy root is missing
    std::atomic<bool> ask_mass_change_{true};
    FileUtils::Compare compare_ = FileUtils::Compare::size; // the dates box; interface thread only
    std::vector<std::string> exclude_;      // the patterns as typed; interface thread only
    // The saved patterns that could not be read, kept in the settings as
    // they stood: no mirror runs until the editor sets patterns again, since
    // a mirror without them would delete what they protect on the copy.
    std::string exclude_unread_;
    // The rule built from both, copied into every operation as it starts.
    WindowRule rule_;                       // interface thread only
    bool moves_ = true; // as saved (off: a mirror copies and deletes what it would move), saved again as it was
    std::stop_source mirror_stop_; // the stop button's; interface thread only
    mutable std::mutex problems_mutex_;
    std::vector<FileUtils::Failure> problems_; // the last mirror's entries left out
    // The running mirror's facts and the writer that words them, for the
    // tick; empty between runs.
    std::mutex shown_facts_mutex_;
    MirrorFacts* shown_facts_ = nullptr;  // under shown_facts_mutex_
    PanelWriter* facts_writer_ = nullptr; // under shown_facts_mutex_
    bool writing_facts_ = false;          // interface thread only: no painting per fact
};
