#pragma once

#include "engine/status_panel.hpp"

#include <cstdint>

class Interface;

// The window's panel as one count sees it: every change is dropped once a
// newer count has started, checked atomically with the change itself. While
// a mirror runs, only the summary is the count's: the status line, the bars
// and the texts below stay the mirror's.
class CountPanel : public FileSync::StatusPanel {
public:
    CountPanel(Interface& interface, std::uint64_t id) : interface_(interface), id_(id) {}

    void set_status(const std::string& text) override;
    void set_summary(const std::string& text) override;
    void set_action(const std::string& text) override;
    void set_action(const std::string& text, FileSync::TextColour colour) override;
    void set_statistics(const std::string& text) override;
    void set_bar_value(FileSync::ProgressBar bar, std::int64_t value) override;
    void set_bar_maximum(FileSync::ProgressBar bar, std::int64_t maximum) override;
    std::int64_t bar_maximum(FileSync::ProgressBar bar) override;
    void flush() override {}
    void refresh_lists() override {}
    std::uint64_t current_compare_id() override;
    bool stop_requested() override;

private:
    Interface& interface_;
    std::uint64_t id_;
};
