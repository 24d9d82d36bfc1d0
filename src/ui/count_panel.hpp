// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ui/status_panel.hpp"
#include "ui/panel_state.hpp"

#include <cstdint>
#include <functional>
#include <stop_token>

class Interface;

// The window's panel as one count sees it. A newer count asks this one to
// stop; every change is checked against that request under the panel's lock,
// so a superseded count never slips a change in after the newer count's.
// While a mirror runs, only the summary is the count's: the status line, the
// bars and the texts below stay the mirror's.
class CountPanel : public FileSync::StatusPanel {
public:
    CountPanel(Interface& window, std::uint64_t id, std::stop_token stop)
        : window_(window), id_(id), stop_(std::move(stop))
    {
    }

    void set_status(const std::string& text) override;
    void set_summary(const std::string& text) override;
    void set_action(const std::string& text) override;
    void set_action(const std::string& text, FileSync::TextColour colour) override;
    void set_statistics(const std::string& text) override;
    void set_bar_value(FileSync::ProgressBar bar, std::int64_t value) override;
    void set_bar_maximum(FileSync::ProgressBar bar, std::int64_t maximum) override;
    void flush() override {}
    void refresh_lists() override {}

private:
    // The change, unless a mirror holds the panel (`mirror_part`) or this
    // count was superseded.
    void change(bool mirror_part, const std::function<void(PanelState&)>& step);

    Interface& window_;
    std::uint64_t id_;
    std::stop_token stop_;
};
