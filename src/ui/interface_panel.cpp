// SPDX-License-Identifier: Apache-2.0
#include "ui/interface.hpp"

#include "ui/mirror_facts.hpp"
#include "ui/panel_writer.hpp"

#include <thread>
#include <utility>

using FileSync::ProgressBar;
using FileSync::TextColour;

void Interface::set_status(const std::string& text)
{
    panel_.update([&](PanelState& state) { state.status = text; });
}

void Interface::set_summary(const std::string& text)
{
    panel_.update([&](PanelState& state) { state.summary = text; });
}

void Interface::set_action(const std::string& text)
{
    panel_.update([&](PanelState& state) { state.action = text; });
}

void Interface::set_action(const std::string& text, TextColour colour)
{
    panel_.update([&](PanelState& state) {
        state.action = text;
        state.action_colour = colour;
        state.action_coloured = true;
    });
}

void Interface::set_statistics(const std::string& text)
{
    panel_.update([&](PanelState& state) { state.statistics = text; });
}

void Interface::set_bar_value(ProgressBar bar, std::int64_t value)
{
    panel_.update([&](PanelState& state) { (bar == ProgressBar::files ? state.files_value : state.size_value) = value; });
}

void Interface::set_bar_maximum(ProgressBar bar, std::int64_t maximum)
{
    panel_.update(
        [&](PanelState& state) { (bar == ProgressBar::files ? state.files_maximum : state.size_maximum) = maximum; });
}

bool Interface::update_for_count(const std::stop_token& stop, const PanelModel::Change& change)
{
    return panel_.update_if([&] { return !stop.stop_requested(); }, change);
}

void Interface::flush()
{
    // A worker never waits on painting: the view's timer shows its changes
    // within one display frame. On the interface thread, paint now.
    if (std::this_thread::get_id() != interface_thread_ || writing_facts_) {
        return;
    }
    show_panel_changes();
    view_.paint_now();
}

void Interface::apply_panel()
{
    if (posted_.closing()) {
        return; // the view may be going: it hears nothing more
    }
    for (const std::function<void()>& task : posted_.take()) {
        task();
    }
    show_mirror_facts();
    show_panel_changes();
}

void Interface::show_mirror_facts()
{
    const std::lock_guard lock(shown_facts_mutex_);
    if (shown_facts_ == nullptr) {
        return;
    }
    writing_facts_ = true;
    shown_facts_->write_to(*facts_writer_);
    writing_facts_ = false;
}

void Interface::show_panel_changes()
{
    if (const std::optional<PanelState> state = panel_.take_changes()) {
        view_.show_panel(*state);
    }
}

void Interface::refresh_lists()
{
    // The mirror's last step: it has reset the panel, and the marking pass
    // that follows may set the status line again.
    mirror_owns_panel_.store(false);
    update_listboxes();
}
