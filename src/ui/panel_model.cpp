// SPDX-License-Identifier: Apache-2.0
#include "ui/panel_model.hpp"

// Keeps one panel state and a changed flag behind a single mutex, which callbacks run under: they
// must be short and never call back into the model.
void PanelModel::update(const Change& change)
{
    std::lock_guard lock(mutex_);
    change(state_);
    changed_ = true;
}

bool PanelModel::update_if(const std::function<bool()>& still_current, const Change& change)
{
    std::lock_guard lock(mutex_);
    if (!still_current()) {
        return false;
    }
    change(state_);
    changed_ = true;
    return true;
}

void PanelModel::locked(const std::function<void()>& step)
{
    std::lock_guard lock(mutex_);
    step();
}

std::optional<PanelState> PanelModel::take_changes()
{
    std::lock_guard lock(mutex_);
    if (!changed_) {
        return std::nullopt;
    }
    // Cleared under the lock that covers the copy, so a later change is reported by the next call.
    changed_ = false;
    return state_;
}

PanelState PanelModel::state() const
{
    std::lock_guard lock(mutex_);
    return state_;
}
