// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ui/interface.hpp"
#include "ui/window_view.hpp"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class ElidedLabel;
class QCheckBox;
class QDialog;
class QListWidget;
class QLabel;
class QMainWindow;
class QProgressBar;
class QPushButton;
class QWidget;
class SidePanel;

// The window drawn with Qt Widgets: two side panels above, the status panel
// below. It draws what the window logic tells it and forwards the person's
// actions; two timers read the logic's panel (about display rate) and drain
// the marking queue (every 100 ms).
class QtWindow : public QObject, public WindowView {
    Q_OBJECT

public:
    // Builds the window on `root` and starts the first refresh on a worker.
    QtWindow(QMainWindow* root, const RootPair& roots, FileUtils::ConfigLocation settings,
             DiskAccess disk = real_disk());
    ~QtWindow() override;
    Q_DISABLE_COPY_MOVE(QtWindow)

    Interface& logic() { return *logic_; }
    SidePanel& side(SideId which) { return which == SideId::left ? *left_side_ : *right_side_; }

    // The system's folder dialog; tests answer in its place.
    std::function<QString(const QString& start)> choose_folder_dialog;

    QMainWindow* root = nullptr;
    QLabel* status_label = nullptr;
    ElidedLabel* stats_first_path_label = nullptr;
    ElidedLabel* stats_second_path_label = nullptr;
    QLabel* stats_compare_label = nullptr;
    ElidedLabel* stats_action_label = nullptr;
    QLabel* stats_sync_label = nullptr;
    QProgressBar* files_progress_bar = nullptr;
    QProgressBar* size_progress_bar = nullptr;
    QPushButton* stats_sync_button = nullptr;
    QPushButton* stop_button = nullptr;     // beside "Synchroniser", working while a mirror runs
    QPushButton* problems_button = nullptr; // the last run's list of problems, when it left anything out
    // The run's choices, on the line below "Synchroniser": the versions box,
    // the dates box, the patterns' editor and whether patterns are in force.
    QCheckBox* keep_versions_box = nullptr;
    QCheckBox* compare_times_box = nullptr;
    QPushButton* exclusions_button = nullptr;
    QLabel* exclusions_label = nullptr;
    // The list of problems once shown (kept, and shown again for the next run).
    QDialog* problems_window = nullptr;
    QListWidget* problems_list = nullptr;
    // Answers the modal questions in tests; the system's message box when empty.
    std::function<bool(const Question& question)> answer_question;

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

protected:
    // The window's close: asked of the logic first while a mirror runs.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_stats_frame();
    void process_queue();
    // Draws the selection the logic last gave again: the highlighted row is
    // always the one "Synchroniser" works on.
    void restore_selection();

    QWidget* stats_frame_ = nullptr;
    std::unique_ptr<SidePanel> left_side_;
    std::unique_ptr<SidePanel> right_side_;
    std::unique_ptr<Interface> logic_;
    // The selection as the logic last showed it.
    std::optional<SideId> selected_side_;
    std::size_t selected_row_ = 0;
};
