// SPDX-License-Identifier: Apache-2.0
#include "cli/progress_panel.hpp"

#include "cli/text_width.hpp"
#include "core/size_format.hpp"
#include "words/failure_text.hpp"

#include <chrono>
#include <ostream>

namespace Cli {
namespace {

// Turns the reports of a running mirror or count into one terminal line that is drawn over itself.
// Each report stores its values under mutex_ and calls changed_locked, which draws at once or
// leaves the change pending. A ticker thread draws what is pending and tells of a requested stop
// even while no report comes in. Other output has to go through print, which takes the line away
// first. finish ends the drawing for good and comes before the final results.
double steady_seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr double redraw_interval = 0.1; // seconds

} // namespace

ProgressPanel::ProgressPanel(Settings settings)
    : draw_to_(settings.draw_to),
      width_(settings.width),
      stop_(std::move(settings.stop)),
      clock_(settings.clock ? std::move(settings.clock) : steady_seconds),
      mode_(settings.mode),
      on_left_out_(std::move(settings.on_left_out)),
      notices_to_(settings.mode == Mode::mirror ? settings.notices_to : nullptr)
{
    if (notices_to_ != nullptr) {
        // Called on the thread that asks for the stop (the interrupt
        // watch's): the notice waits for no drawing and no file.
        on_stop_.emplace(stop_, [this] {
            notice_due_.store(true);
            wake_ticker();
        });
    }
    if (settings.ticking && (draw_to_ != nullptr || (notices_to_ != nullptr && stop_.stop_possible()))) {
        ticker_ = std::thread([this] {
            for (;;) {
                {
                    std::unique_lock lock(tick_mutex_);
                    tick_wake_.wait_for(lock, std::chrono::milliseconds(100),
                                        [this] { return woken_ || ticker_stopping_; });
                    if (ticker_stopping_) {
                        return;
                    }
                    woken_ = false;
                }
                try {
                    tick();
                } catch (...) {
                    // A line that could not be drawn is skipped; the next tick draws again.
                }
            }
        });
    }
}

ProgressPanel::~ProgressPanel()
{
    stop_ticker(); // before the callback and the state go
    on_stop_.reset();
}

// May be called twice, by finish and then by the destructor: after the join the thread is no
// longer joinable. The caller must not hold mutex_, because the ticker may need it to end its last
// tick.
void ProgressPanel::stop_ticker()
{
    if (!ticker_.joinable()) {
        return;
    }
    {
        const std::lock_guard lock(tick_mutex_);
        ticker_stopping_ = true;
    }
    tick_wake_.notify_one();
    ticker_.join();
}

// The flag is set under the lock, so a wake-up that comes between the ticker's test and its wait
// is not lost.
void ProgressPanel::wake_ticker()
{
    {
        const std::lock_guard lock(tick_mutex_);
        woken_ = true;
    }
    tick_wake_.notify_one();
}

// The notice comes first; it clears the line and marks it pending, so the same tick can draw it
// again with the stopping text.
void ProgressPanel::tick()
{
    const std::lock_guard lock(mutex_);
    if (notice_due_.load()) {
        notice_locked();
    }
    if (!pending_ || draw_to_ == nullptr || finished_) {
        return;
    }
    if (const double now = clock_(); !drawn_ever_ || now - last_draw_ >= redraw_interval) {
        draw_locked(now);
    }
}

// Told once per panel, however often it is due. The caller holds mutex_, as for the other _locked
// methods.
void ProgressPanel::notice_locked()
{
    if (notice_told_ || notices_to_ == nullptr) {
        return;
    }
    notice_told_ = true;
    clear_locked();
    *notices_to_ << stop_notice << "\n" << std::flush;
    pending_ = true; // the line comes back, saying it is stopping
}

void ProgressPanel::measuring()
{
    const std::lock_guard lock(mutex_);
    status_ = "Calculating directory size...";
    changed_locked();
}

// Restarts the done figures and the clock together, so that time spent measuring does not lower
// the rate.
void ProgressPanel::transferring(const FileSync::MirrorFigures& figures)
{
    const std::lock_guard lock(mutex_);
    status_ = "Transferring files...";
    files_maximum_ = figures.files_planned;
    bytes_maximum_ = static_cast<std::int64_t>(figures.bytes_planned);
    files_done_ = 0;
    bytes_done_ = 0;
    // The byte total is known once the left tree is measured: the
    // transfer, and its rate, start here.
    transferring_ = true;
    transfer_start_ = clock_();
    changed_locked();
}

void ProgressPanel::entry(const FileSync::EntryInHand& entry)
{
    std::string text;
    switch (entry.verb) {
    case FileSync::EntryVerb::checking:
    case FileSync::EntryVerb::copying:
        text = std::string(entry.verb == FileSync::EntryVerb::checking ? "Checking " : "Copying ") + entry.source +
               " (" + FileUtils::size_format(static_cast<double>(entry.size)) + ")";
        break;
    case FileSync::EntryVerb::deleting:
        text = "Deleting " + entry.destination;
        break;
    case FileSync::EntryVerb::deleting_folder:
        text = "Deleting directory " + entry.destination;
        break;
    case FileSync::EntryVerb::versioning:
        text = "Versioning " + entry.destination;
        break;
    case FileSync::EntryVerb::moving:
        text = "Moving " + entry.source + " -> " + entry.destination;
        break;
    }
    const std::lock_guard lock(mutex_);
    action_ = std::move(text);
    changed_locked();
}

void ProgressPanel::figures(const FileSync::MirrorFigures& figures)
{
    const std::lock_guard lock(mutex_);
    files_done_ = figures.files_done;
    bytes_done_ = static_cast<std::int64_t>(figures.bytes_done);
    changed_locked();
}

void ProgressPanel::left_out(const FileUtils::Failure& failure)
{
    {
        const std::lock_guard lock(mutex_);
        action_ = FileUtils::describe(failure);
        changed_locked();
    }
    // Called with mutex_ released: run_mirror's callback calls print, which takes the same lock.
    if (on_left_out_) {
        on_left_out_(failure);
    }
}

void ProgressPanel::counted(const FileSync::CountResult& so_far)
{
    const std::lock_guard lock(mutex_);
    // Count mode has no field of its own; snapshot_locked reads its number of entries from here.
    files_maximum_ = so_far.total();
    changed_locked();
}

void ProgressPanel::listing(const std::string& phase, std::int64_t files)
{
    const std::lock_guard lock(mutex_);
    status_ = phase;
    files_maximum_ = files;
    changed_locked();
}

std::int64_t ProgressPanel::files_known()
{
    const std::lock_guard lock(mutex_);
    return files_maximum_;
}

void ProgressPanel::print(std::ostream& stream, std::string_view text)
{
    const std::lock_guard lock(mutex_);
    clear_locked();
    stream << text;
    stream.flush();
    pending_ = true; // the line comes back at the next change or tick
}

void ProgressPanel::finish()
{
    // Comes before the lock, since joining a ticker that waits for mutex_ would never end.
    stop_ticker();
    const std::lock_guard lock(mutex_);
    if (notice_due_.load()) {
        notice_locked(); // a stop asked for just before the end is told too
    }
    clear_locked();
    finished_ = true;
}

Progress ProgressPanel::snapshot()
{
    const std::lock_guard lock(mutex_);
    now_ = clock_();
    return snapshot_locked();
}

Progress ProgressPanel::snapshot_locked() const
{
    Progress progress;
    progress.stopping = stop_.stop_requested();
    if (mode_ == Mode::count) {
        progress.phase = "counting: " + std::to_string(files_maximum_) + " entries";
        return progress;
    }
    progress.phase = status_;
    progress.action = action_;
    progress.transferring = transferring_;
    progress.files_done = files_done_;
    progress.files_total = files_maximum_;
    progress.bytes_done = static_cast<std::uint64_t>(bytes_done_);
    progress.bytes_total = static_cast<std::uint64_t>(bytes_maximum_);
    // 3000000 bytes after 1.5 seconds give 2000000 per second; with no time elapsed the rate is 0
    // instead of a division by zero.
    const double elapsed = now_ - transfer_start_;
    progress.bytes_per_second = elapsed > 0 ? static_cast<double>(bytes_done_) / elapsed : 0;
    return progress;
}

void ProgressPanel::changed_locked()
{
    if (draw_to_ == nullptr || finished_) {
        return;
    }
    const double now = clock_();
    // With a draw at 5.00, a change at 5.04 only sets pending_, and a tick at 5.12 draws the
    // newest values.
    if (drawn_ever_ && now - last_draw_ < redraw_interval) {
        pending_ = true; // drawn at the next tick, unless a change comes first
        return;
    }
    draw_locked(now);
}

void ProgressPanel::draw_locked(double now)
{
    pending_ = false;
    now_ = now;
    last_draw_ = now;
    drawn_ever_ = true;
    const std::string line = progress_line(snapshot_locked(), width_);
    const std::size_t drawn = columns(line);
    std::string text = "\r" + line;
    // The return to column one erases nothing: after a line of 40 columns, one of 32 needs 8
    // spaces.
    if (drawn < drawn_columns_) {
        text.append(drawn_columns_ - drawn, ' '); // what is left of a longer line
    }
    *draw_to_ << text << std::flush;
    drawn_columns_ = drawn;
}

void ProgressPanel::clear_locked()
{
    // Zero columns mean that no line is standing, so nothing is written.
    if (draw_to_ == nullptr || drawn_columns_ == 0) {
        return;
    }
    *draw_to_ << '\r' << std::string(drawn_columns_, ' ') << '\r' << std::flush;
    drawn_columns_ = 0;
    drawn_ever_ = false; // back at once after other output
}

} // namespace Cli
