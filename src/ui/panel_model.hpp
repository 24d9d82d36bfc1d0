// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ui/panel_state.hpp"

#include <functional>
#include <mutex>
#include <optional>

// The status panel as it is changed: by the tick, which words a running
// mirror's facts, and by workers (a count's figures, a refresh's status). A
// change only updates the latest state under a lock, so a worker never
// waits on painting; the interface thread shows that state at display rate.
// Changes land in the order they were made, and each element shows the
// latest value it was given.
class PanelModel {
public:
    using Change = std::function<void(PanelState&)>;

    void update(const Change& change);
    // Applies the change only while `still_current` holds, checked under the
    // same lock: a superseded count can never slip a change in afterwards.
    bool update_if(const std::function<bool()>& still_current, const Change& change);
    // Runs `step` under the lock (a generation bump that must be atomic with
    // the guarded updates).
    void locked(const std::function<void()>& step);

    // The latest state, whether shown or not.
    PanelState state() const;
    // The state, if it changed since the last call.
    std::optional<PanelState> take_changes();

private:
    mutable std::mutex mutex_;
    PanelState state_;
    bool changed_ = false;
};
