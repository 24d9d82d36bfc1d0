// SPDX-License-Identifier: Apache-2.0
#include "ui/bar_scale.hpp"

#include <algorithm>
#include <limits>

// Clamps value to 0..maximum, then divides: a maximum of 3,000,000,000 gives factor 3,000,000,000
// / 2,147,483,647 + 1 = 2, hence 1,500,000,000, which fits an int.
ScaledBar scale_bar(std::int64_t value, std::int64_t maximum)
{
    constexpr std::int64_t limit = std::numeric_limits<int>::max();
    maximum = std::max<std::int64_t>(maximum, 0);
    value = std::clamp<std::int64_t>(value, 0, maximum);
    if (maximum == 0) {
        return {0, 1};
    }
    const std::int64_t factor = maximum / limit + 1;
    return {static_cast<int>(value / factor), static_cast<int>(maximum / factor)};
}
