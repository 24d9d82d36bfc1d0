// SPDX-License-Identifier: Apache-2.0
#include "support/recording_panel.hpp"

namespace zembrill_test {
namespace {

// Stores each update of a panel as an entry in one list, in the order the calls get the lock, so a
// test can look up afterwards what was shown. The setters end in record(), and texts(), last() and
// count() work on the copy that changes() takes under the same lock. Bar updates are filed under
// names such as "files.value", and the maxima are also kept in a map for direct reading.
std::string bar_name(FileSync::ProgressBar bar)
{
    return bar == FileSync::ProgressBar::files ? "files" : "size";
}

} // namespace

void RecordingPanel::record(std::string element, std::string text, std::optional<FileSync::TextColour> colour)
{
    std::lock_guard lock(mutex_);
    changes_.push_back({std::move(element), std::move(text), colour});
}

void RecordingPanel::set_status(const std::string& text) { record("status", text); }
void RecordingPanel::set_summary(const std::string& text) { record("summary", text); }
void RecordingPanel::set_action(const std::string& text) { record("action", text); }
void RecordingPanel::set_action(const std::string& text, FileSync::TextColour colour) { record("action", text, colour); }
void RecordingPanel::set_statistics(const std::string& text) { record("statistics", text); }
void RecordingPanel::flush() { record("flush", ""); }
void RecordingPanel::refresh_lists() { record("refresh", ""); }

void RecordingPanel::set_bar_value(FileSync::ProgressBar bar, std::int64_t value)
{
    record(bar_name(bar) + ".value", std::to_string(value));
}

void RecordingPanel::set_bar_maximum(FileSync::ProgressBar bar, std::int64_t maximum)
{
    {
        // The block frees the mutex before record() takes it again; std::mutex is not recursive,
        // so holding it across that call would deadlock.
        std::lock_guard lock(mutex_);
        maximum_[bar] = maximum;
    }
    record(bar_name(bar) + ".maximum", std::to_string(maximum));
}

std::int64_t RecordingPanel::bar_maximum(FileSync::ProgressBar bar)
{
    std::lock_guard lock(mutex_);
    // The subscript can insert a missing bar, so this read needs the lock and cannot be const.
    return maximum_[bar];
}

std::vector<RecordingPanel::Change> RecordingPanel::changes() const
{
    std::lock_guard lock(mutex_);
    return changes_;
}

std::vector<std::string> RecordingPanel::texts(const std::string& element) const
{
    std::vector<std::string> found;
    for (const Change& change : changes()) {
        if (change.element == element) {
            found.push_back(change.text);
        }
    }
    return found;
}

// An empty result means no entry or an empty last text; count() tells them apart.
std::string RecordingPanel::last(const std::string& element) const
{
    const auto found = texts(element);
    return found.empty() ? std::string() : found.back();
}

// Also works for "flush" and "refresh", which are recorded with empty text.
int RecordingPanel::count(const std::string& element) const
{
    return static_cast<int>(texts(element).size());
}

std::vector<std::string> change_lines(const RecordingPanel& panel, bool with_flushes)
{
    std::vector<std::string> lines;
    for (const RecordingPanel::Change& change : panel.changes()) {
        if (change.element == "flush" && !with_flushes) {
            continue;
        }
        std::string line = change.element;
        if (change.colour) {
            line += *change.colour == FileSync::TextColour::green ? "/green" : "/red";
        }
        lines.push_back(line + "=" + change.text);
    }
    return lines;
}

} // namespace zembrill_test
