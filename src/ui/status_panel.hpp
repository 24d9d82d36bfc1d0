// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>

namespace FileSync {

enum class TextColour { green, red };
enum class ProgressBar { files, size };

// The status line at rest: at start, after a count, a mirror, a marking pass.
inline constexpr const char* at_rest_status = "A l'arrêt";

// The lower area of the window as its texts are written to it (PanelWriter).
// The window keeps each element's latest text (PanelModel) and shows it on
// its tick; tests record every change in order instead. Byte counts pass
// 2^31, hence 64 bits.
class StatusPanel {
public:
    virtual ~StatusPanel() = default;

    virtual void set_status(const std::string& text) = 0;     // status_label
    virtual void set_summary(const std::string& text) = 0;    // stats_compare_label
    virtual void set_action(const std::string& text) = 0;     // stats_action_label, colour kept
    virtual void set_action(const std::string& text, TextColour colour) = 0;
    virtual void set_statistics(const std::string& text) = 0; // stats_sync_label
    virtual void set_bar_value(ProgressBar bar, std::int64_t value) = 0;
    virtual void set_bar_maximum(ProgressBar bar, std::int64_t maximum) = 0;

    // Makes the changes so far visible while a long operation runs.
    virtual void flush() = 0;
    // Rebuilds both lists from the roots and starts a new marking pass (after
    // a mirror that wrote something).
    virtual void refresh_lists() = 0;
};

} // namespace FileSync
