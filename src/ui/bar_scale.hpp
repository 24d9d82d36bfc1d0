// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

// A progress bar holds an int; byte counts pass 2^31. Both the value and
// the maximum are divided by the same factor, so the bar shows the same
// fraction, and a value past the maximum shows as full. A maximum of 0 (an
// empty folder) is drawn as an empty bar of maximum 1: toolkits would show
// a busy animation long after the run.
struct ScaledBar {
    int value = 0;
    int maximum = 0;
};

ScaledBar scale_bar(std::int64_t value, std::int64_t maximum);

// How often the views' two timers fire: the panel's latest state (about
// display rate) and the marking messages (the drain).
inline constexpr int panel_interval_ms = 30;
inline constexpr int drain_interval_ms = 100;
