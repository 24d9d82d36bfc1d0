// SPDX-License-Identifier: Apache-2.0
#include "ui/count_panel.hpp"

#include "ui/interface.hpp"

using FileSync::ProgressBar;

// Turns each setter into a small step on PanelState and sends it through change. There, a step on
// a part the mirror owns is dropped while one runs; the others go to update_for_count with this
// count's stop token. A new setter must therefore choose its flag by who owns the field during a
// mirror.
void CountPanel::change(bool mirror_part, const std::function<void(PanelState&)>& step)
{
    if (mirror_part && window_.mirror_running()) {
        return; // the mirror's own, until it ends
    }
    window_.update_for_count(stop_, step);
}

void CountPanel::set_status(const std::string& text)
{
    change(true, [&](PanelState& state) { state.status = text; });
}

void CountPanel::set_summary(const std::string& text)
{
    change(false, [&](PanelState& state) { state.summary = text; });
}

void CountPanel::set_action(const std::string& text)
{
    change(true, [&](PanelState& state) { state.action = text; });
}

void CountPanel::set_action(const std::string& text, FileSync::TextColour colour)
{
    // Text, colour and flag travel in one step, so they are accepted or dropped together.
    change(true, [&](PanelState& state) {
        state.action = text;
        state.action_colour = colour;
        state.action_coloured = true;
    });
}

void CountPanel::set_statistics(const std::string& text)
{
    change(true, [&](PanelState& state) { state.statistics = text; });
}

void CountPanel::set_bar_value(ProgressBar bar, std::int64_t value)
{
    change(true, [&](PanelState& state) { (bar == ProgressBar::files ? state.files_value : state.size_value) = value; });
}

void CountPanel::set_bar_maximum(ProgressBar bar, std::int64_t maximum)
{
    change(true, [&](PanelState& state) {
        (bar == ProgressBar::files ? state.files_maximum : state.size_maximum) = maximum;
    });
}

