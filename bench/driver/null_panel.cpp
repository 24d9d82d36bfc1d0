// SPDX-License-Identifier: Apache-2.0
#include "null_panel.hpp"

namespace bench {

// Stores the maximum per bar; any bar other than files counts as size.
void NullPanel::set_bar_maximum(FileSync::ProgressBar bar, std::int64_t maximum)
{
    (bar == FileSync::ProgressBar::files ? files_maximum_ : size_maximum_) = maximum;
}

} // namespace bench
