// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "support/recording_panel.hpp"

#include <functional>
#include <string>
#include <vector>

namespace zembrill_test {

// A recording panel that also calls `hook` after each change it records, so a
// test can act at an exact point of a run (bump the compare id, remove a tree,
// ask for a stop).
class HookedPanel : public RecordingPanel {
public:
    using Hook = std::function<void(const std::string& element, const std::string& text)>;
    Hook hook;

    void set_status(const std::string& text) override
    {
        RecordingPanel::set_status(text);
        call("status", text);
    }
    void set_summary(const std::string& text) override
    {
        RecordingPanel::set_summary(text);
        call("summary", text);
    }
    void set_action(const std::string& text) override
    {
        RecordingPanel::set_action(text);
        call("action", text);
    }
    void set_action(const std::string& text, FileSync::TextColour colour) override
    {
        RecordingPanel::set_action(text, colour);
        call("action", text);
    }
    void set_statistics(const std::string& text) override
    {
        RecordingPanel::set_statistics(text);
        call("statistics", text);
    }
    void set_bar_value(FileSync::ProgressBar bar, std::int64_t value) override
    {
        RecordingPanel::set_bar_value(bar, value);
        call(bar == FileSync::ProgressBar::files ? "files.value" : "size.value", std::to_string(value));
    }
    void flush() override
    {
        RecordingPanel::flush();
        call("flush", "");
    }
    void refresh_lists() override
    {
        RecordingPanel::refresh_lists();
        call("refresh", "");
    }

private:
    void call(const std::string& element, const std::string& text)
    {
        if (hook) {
            hook(element, text);
        }
    }
};

// The recorded changes as "element=text" lines ("action/green=..." for a
// coloured action line), flushes left out unless asked for.
inline std::vector<std::string> change_lines(const RecordingPanel& panel, bool with_flushes = false)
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
