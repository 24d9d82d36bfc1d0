// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "cli/progress_line.hpp"
#include "engine/count.hpp"
#include "engine/progress.hpp"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <iosfwd>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>

namespace Cli {

// The progress of the command line: it keeps what the engine reports and,
// on a terminal, redraws one line in place on standard error, at most
// ten times a second; a change that came sooner is drawn at the next tick,
// so the line always ends showing the latest state. A stop request (Ctrl+C)
// is told at once in a mirror (stop_notice).
class ProgressPanel final : public FileSync::MirrorProgress, public FileSync::CountProgress {
public:
    enum class Mode { mirror, count };

    struct Settings {
        std::ostream* draw_to = nullptr; // the terminal's standard error; null draws nothing
        std::size_t width = 80;
        std::stop_token stop = {};
        std::function<double()> clock = {}; // seconds; a steady clock when empty
        Mode mode = Mode::mirror;
        // Where the stop notice goes (standard error, terminal or not); none
        // when null.
        std::ostream* notices_to = nullptr;
        // A thread of the panel calls tick() every 100 ms; tests call it.
        bool ticking = false;
        // Told of each entry a mirror leaves out (on the mirror's thread,
        // outside the panel's lock: it may print()).
        std::function<void(const FileUtils::Failure&)> on_left_out = {};
    };

    explicit ProgressPanel(Settings settings);
    ~ProgressPanel() override;
    ProgressPanel(const ProgressPanel&) = delete;
    ProgressPanel& operator=(const ProgressPanel&) = delete;

    // What a mirror tells.
    void measuring() override;
    void transferring(const FileSync::MirrorFigures& figures) override;
    void entry(const FileSync::EntryInHand& entry) override;
    void figures(const FileSync::MirrorFigures& figures) override;
    void left_out(const FileUtils::Failure& failure) override;
    // What a count tells.
    void counting() override {}
    void counted(const FileSync::CountResult& so_far) override;

    // The line's own phase before the engine speaks ("listing LEFT: …"),
    // with the files found so far.
    void listing(const std::string& phase, std::int64_t files);
    // The files the run is known to hold (the count's entries so far).
    std::int64_t files_known();

    // Writes `text` to `stream` with the progress line out of its way; the
    // line comes back at the next change.
    void print(std::ostream& stream, std::string_view text);
    // Takes the line off for good: nothing is drawn after.
    void finish();
    // Draws what came too soon after the last drawing, once its 100 ms are
    // over, and the stop notice once a stop was asked for.
    void tick();

    // Whether the line is drawn at all (standard error is a terminal).
    bool draws() const { return draw_to_ != nullptr; }
    Progress snapshot();

private:
    Progress snapshot_locked() const;
    void changed_locked();
    void draw_locked(double now);
    void clear_locked();
    void notice_locked();
    void wake_ticker();
    void stop_ticker();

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
    bool pending_ = false; // a change not drawn yet

    std::function<void(const FileUtils::Failure&)> on_left_out_;
    std::ostream* notices_to_;
    bool notice_told_ = false;
    std::atomic<bool> notice_due_{false};

    // The ticker sleeps on its own lock: a stop request wakes it without
    // waiting for a drawing in progress.
    std::mutex tick_mutex_;
    std::condition_variable tick_wake_;
    bool woken_ = false;          // under tick_mutex_
    bool ticker_stopping_ = false; // under tick_mutex_
    std::optional<std::stop_callback<std::function<void()>>> on_stop_;
    std::thread ticker_; // last: stopped and joined first (stop_ticker)
};

// What the first Ctrl+C prints at once during a mirror.
inline constexpr const char* stop_notice =
    "zembrill-cli: stopping after the file in hand; a second Ctrl+C stops now";

} // namespace Cli
