#include "ui/count_panel.hpp"

#include "ui/interface.hpp"

using FileSync::ProgressBar;

void CountPanel::set_status(const std::string& text)
{
    if (interface_.mirror_running()) {
        return; // the mirror's own, until it ends
    }
    interface_.update_for_count(id_, [&](PanelState& state) { state.status = text; });
}

void CountPanel::set_summary(const std::string& text)
{
    interface_.update_for_count(id_, [&](PanelState& state) { state.summary = text; });
}

void CountPanel::set_action(const std::string& text)
{
    if (interface_.mirror_running()) {
        return; // the mirror's own, until it ends
    }
    interface_.update_for_count(id_, [&](PanelState& state) { state.action = text; });
}

void CountPanel::set_action(const std::string& text, FileSync::TextColour colour)
{
    if (interface_.mirror_running()) {
        return; // the mirror's own, until it ends
    }
    interface_.update_for_count(id_, [&](PanelState& state) {
        state.action = text;
        state.action_colour = colour;
        state.action_coloured = true;
    });
}

void CountPanel::set_statistics(const std::string& text)
{
    if (interface_.mirror_running()) {
        return; // the mirror's own, until it ends
    }
    interface_.update_for_count(id_, [&](PanelState& state) { state.statistics = text; });
}

void CountPanel::set_bar_value(ProgressBar bar, std::int64_t value)
{
    if (interface_.mirror_running()) {
        return; // the mirror's own, until it ends
    }
    interface_.update_for_count(
        id_, [&](PanelState& state) { (bar == ProgressBar::files ? state.files_value : state.size_value) = value; });
}

void CountPanel::set_bar_maximum(ProgressBar bar, std::int64_t maximum)
{
    if (interface_.mirror_running()) {
        return; // the mirror's own, until it ends
    }
    interface_.update_for_count(id_, [&](PanelState& state) {
        (bar == ProgressBar::files ? state.files_maximum : state.size_maximum) = maximum;
    });
}

std::int64_t CountPanel::bar_maximum(ProgressBar bar)
{
    return interface_.bar_maximum(bar);
}

std::uint64_t CountPanel::current_compare_id()
{
    return interface_.current_compare_id();
}

bool CountPanel::stop_requested()
{
    return interface_.stop_requested();
}
