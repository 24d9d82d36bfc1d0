// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ui/status_panel.hpp"

#include <cstdint>

namespace bench {

// A status panel that shows nothing: a run measures the engine and the
// window's texts made from its facts, without a window.
class NullPanel : public FileSync::StatusPanel {
public:
    void set_status(const std::string&) override {}
    void set_summary(const std::string&) override {}
    void set_action(const std::string&) override {}
    void set_action(const std::string&, FileSync::TextColour) override {}
    void set_statistics(const std::string&) override {}
    void set_bar_value(FileSync::ProgressBar, std::int64_t) override {}
    void set_bar_maximum(FileSync::ProgressBar bar, std::int64_t maximum) override;
    void flush() override {}
    void refresh_lists() override {}

private:
    std::int64_t files_maximum_ = 100;
    std::int64_t size_maximum_ = 100;
};

} // namespace bench
