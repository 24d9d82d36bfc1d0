// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ui/status_panel.hpp"

#include <functional>
#include <string>

namespace bench {

using PanelJob = std::function<void(FileSync::StatusPanel&)>;

// Runs `job` on a worker thread against the window's own status panel, on
// the offscreen platform, while this thread carries out the panel's changes
// as the window does. Returns false with `error` set when this build of the
// driver has no window panel.
bool run_with_window_panel(int argc, char** argv, const PanelJob& job, std::string& error);

} // namespace bench
