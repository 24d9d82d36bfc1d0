#pragma once

#include "engine/status_panel.hpp"
#include "ui/marking_pass.hpp"
#include "ui/panel_model.hpp"
#include "ui/update_queue.hpp"
#include "ui/worker_set.hpp"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class ElidedLabel;
class QGridLayout;
class QLabel;
class QMainWindow;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;
class Side;

// The window: two side panels above, the status panel below. It is the
// status panel the engine reports to, carrying every worker's change out on
// the interface thread.
class Interface : public QObject, public FileSync::StatusPanel {
    Q_OBJECT

public:
    // Builds the window on `root`, chooses the roots and starts the first
    // refresh on a worker.
    explicit Interface(QMainWindow* root);
    ~Interface() override;
    Q_DISABLE_COPY_MOVE(Interface)

    // The status panel, as workers and the interface thread change it.
    void set_status(const std::string& text) override;
    void set_summary(const std::string& text) override;
    void set_action(const std::string& text) override;
    void set_action(const std::string& text, FileSync::TextColour colour) override;
    void set_statistics(const std::string& text) override;
    void set_bar_value(FileSync::ProgressBar bar, std::int64_t value) override;
    void set_bar_maximum(FileSync::ProgressBar bar, std::int64_t maximum) override;
    std::int64_t bar_maximum(FileSync::ProgressBar bar) override;
    void flush() override;
    void refresh_lists() override;
    std::uint64_t current_compare_id() override { return compare_id.load(); }
    bool stop_requested() override { return stopping_.load(); }

    // A change made for the count of generation `id`, dropped once a newer
    // count has started.
    bool update_for_count(std::uint64_t id, const PanelModel::Change& change);

    // Rebuilds both lists from the roots and starts a marking pass; runs on
    // the thread that asks for it.
    void update_listboxes();
    // The refresh on a worker: the interface thread never waits on a disk.
    void start_refresh();
    // Shows the item's two paths and starts a count for it; `item` is the
    // exact name of the entry, as listed.
    void update_stats(const std::string& item);
    // The row the person selected: its side and its item's exact name, or
    // none (an empty row). A refresh selects the item's new row again.
    void select_item(bool left, const std::optional<std::string>& item);
    // The Synchroniser command: mirrors the item selected in the left list.
    void sync_directories();
    // One row up (positive delta) or down, in both lists at once.
    void sync_scroll(int delta);
    // Applies waiting marking messages to the rows; reschedules itself.
    void process_queue();

    // Shows the panel's latest state now (also done at display rate).
    void apply_panel();

    // Opens the folder chooser; returns an empty text when cancelled.
    std::function<QString(const QString& start)> choose_folder;
    // What the workers ask the disk: whether a path exists, a root's names.
    std::function<bool(const std::string& path)> path_exists;
    std::function<std::vector<std::string>(const std::string& root)> list_root;

    std::atomic<std::uint64_t> compare_id{0};
    QMainWindow* root = nullptr;
    QWidget* search_frame = nullptr;
    QGridLayout* search_grid = nullptr;
    std::unique_ptr<Side> left_side;
    std::unique_ptr<Side> right_side;
    QWidget* stats_frame = nullptr;
    QLabel* status_label = nullptr;
    ElidedLabel* stats_first_path_label = nullptr;
    ElidedLabel* stats_second_path_label = nullptr;
    QLabel* stats_compare_label = nullptr;
    ElidedLabel* stats_action_label = nullptr;
    QLabel* stats_sync_label = nullptr;
    QProgressBar* files_progress_bar = nullptr;
    QProgressBar* size_progress_bar = nullptr;
    QPushButton* stats_sync_button = nullptr;
    UpdateQueue update_queue;
    std::unordered_map<std::string, int> left_indices;
    std::unordered_map<std::string, int> right_indices;

    int mirrors_started() const { return mirrors_started_.load(); }
    // While a mirror runs, the status line, bars, action and statistics are
    // its own, until it has reset them and refreshes the lists.
    bool mirror_running() const { return mirror_owns_panel_.load(); }
    // The refresh whose rows the lists show; marking messages of older ones are dropped.
    std::uint64_t list_generation() const { return list_generation_; }

private:
    void build_stats_frame();
    // Runs `task` on the interface thread and waits for it; gives up (false)
    // once the window is closing. `task` must own what it touches.
    bool run_on_interface_thread(const std::function<void()>& task);
    // Asks the interface thread to show the panel soon, from any thread.
    void post_apply_panel();
    // Runs `task` on the interface thread soon, unless the window is closing.
    void post(std::function<void()> task);
    void show_path_colours(std::uint64_t id, bool first_exists, bool second_exists);
    void start_worker(std::function<void()> task);
    void start_marking(MarkingInput input);
    // Selects the selected item's row again after the rows were rebuilt.
    void reselect();
    void apply_marking(const UpdateMessage& message);

    PanelModel panel_;
    QTimer* panel_timer_ = nullptr;
    WorkerSet workers_;
    std::mutex closing_mutex_;
    bool closing_ = false;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> mirror_running_{false};
    std::atomic<bool> mirror_owns_panel_{false};
    struct Selected {
        bool left = true;
        std::string item;
    };
    std::optional<Selected> selected_; // interface thread only
    std::atomic<int> mirrors_started_{0};
    std::uint64_t list_generation_ = 0; // interface thread only
    std::atomic<std::uint64_t> refreshes_started_{0};
    std::shared_ptr<std::atomic<bool>> marking_cancel_;
};
