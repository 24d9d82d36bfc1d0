// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

// A Qt progress bar holds an int; byte counts pass 2^31. Both the value and
// the maximum are divided by the same factor, so the bar shows the same
// fraction, and a value past the maximum shows as full.
struct ScaledBar {
    int value = 0;
    int maximum = 0;
};

ScaledBar scale_bar(std::int64_t value, std::int64_t maximum);
