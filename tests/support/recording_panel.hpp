// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ui/status_panel.hpp"

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace zembrill_test {

// A status panel that keeps every change in order, for the window's tests.
class RecordingPanel : public FileSync::StatusPanel {
public:
    struct Change {
        std::string element; // "status", "summary", "action", "statistics", "files.value", ...
        std::string text;
        std::optional<FileSync::TextColour> colour;
    };

    void set_status(const std::string& text) override;
    void set_summary(const std::string& text) override;
    void set_action(const std::string& text) override;
    void set_action(const std::string& text, FileSync::TextColour colour) override;
    void set_statistics(const std::string& text) override;
    void set_bar_value(FileSync::ProgressBar bar, std::int64_t value) override;
    void set_bar_maximum(FileSync::ProgressBar bar, std::int64_t maximum) override;
    std::int64_t bar_maximum(FileSync::ProgressBar bar);
    void flush() override;
    void refresh_lists() override;

    std::vector<Change> changes() const;
    // The texts one element was given, in order.
    std::vector<std::string> texts(const std::string& element) const;
    // The element's last text, or empty.
    std::string last(const std::string& element) const;
    int count(const std::string& element) const;

    // What a test asks the operation to stop with (its `stop` option).
    std::stop_source stop;

private:
    void record(std::string element, std::string text, std::optional<FileSync::TextColour> colour = {});

    mutable std::mutex mutex_;
    std::vector<Change> changes_;
    std::map<FileSync::ProgressBar, std::int64_t> maximum_{{FileSync::ProgressBar::files, 100},
                                                           {FileSync::ProgressBar::size, 100}};
};

// The recorded changes as "element=text" lines ("action/green=..." for a
// coloured action line), flushes left out unless asked for.
std::vector<std::string> change_lines(const RecordingPanel& panel, bool with_flushes = false);

} // namespace zembrill_test
