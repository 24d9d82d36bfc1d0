// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "cli/progress_line.hpp"
#include "engine/status_panel.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>

namespace Cli {

// The status panel of the command line: it keeps what the engine reports
// and, on a terminal, redraws one line in place on standard error, at most
// ten times a second. A stop request (Ctrl+C) is what it answers to
// stop_requested(), and it makes a running count count as superseded.
class ProgressPanel final : public FileSync::StatusPanel {
public:
    enum class Mode { mirror, count };

    struct Settings {
        std::ostream* draw_to = nullptr; // the terminal's standard error; null draws nothing
        std::size_t width = 80;
        std::stop_token stop = {};
        std::function<double()> clock = {}; // seconds; a steady clock when empty
        Mode mode = Mode::mirror;
    };

    explicit ProgressPanel(Settings settings);
    ProgressPanel(const ProgressPanel&) = delete;
    ProgressPanel& operator=(const ProgressPanel&) = delete;

    void set_status(const std::string& text) override;
    void set_summary(const std::string&) override {}
    void set_action(const std::string& text) override;
    void set_action(const std::string& text, FileSync::TextColour) override { set_action(text); }
    void set_statistics(const std::string&) override {}
    void set_bar_value(FileSync::ProgressBar bar, std::int64_t value) override;
    void set_bar_maximum(FileSync::ProgressBar bar, std::int64_t maximum) override;
    std::int64_t bar_maximum(FileSync::ProgressBar bar);
    void flush() override;
    void refresh_lists() override {}
    std::uint64_t current_compare_id() override { return stop_.stop_requested() ? 1 : 0; }
    bool stop_requested() override { return stop_.stop_requested(); }

    // Writes `text` to `stream` with the progress line out of its way; the
    // line comes back at the next change.
    void print(std::ostream& stream, std::string_view text);
    // Takes the line off for good: nothing is drawn after.
    void finish();

    // Whether the line is drawn at all (standard error is a terminal).
    bool draws() const { return draw_to_ != nullptr; }
    Progress snapshot();

private:
    Progress snapshot_locked() const;
    void changed_locked();
    void clear_locked();

    std::mutex mutex_;
    std::ostream* draw_to_;
    std::size_t width_;
    std::stop_token stop_;
    std::function<double()> clock_;
    Mode mode_;

    std::string status_;
    std::string action_;
    std::int64_t files_done_ = 0;
    std::int64_t files_maximum_ = 0;
    std::int64_t bytes_done_ = 0;
    std::int64_t bytes_maximum_ = 0;
    bool transferring_ = false;
    double transfer_start_ = 0;
    double now_ = 0;

    bool drawn_ever_ = false;
    double last_draw_ = 0;
    std::size_t drawn_columns_ = 0;
    bool finished_ = false;
};

} // namespace Cli
