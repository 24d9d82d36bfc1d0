// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/path_text.hpp"
#include "ui/panel_writer.hpp"
#include "core/utf8_path.hpp"
#include "engine/hooked_panel.hpp"
#include "engine/mirror.hpp"
#include "support/temp_tree.hpp"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace zembrill_test {

// Two roots, "left" and "right", in a temporary folder; a recording panel, a
// captured log and a clock that reads out the times a test scripts.
class MirrorTest : public TempTree {
protected:
    void SetUp() override
    {
        TempTree::SetUp();
        build("left", {});
        build("right", {});
    }

    // The parts joined one after the other, as the mirror joins them.
    static std::string joined(std::initializer_list<std::string_view> parts)
    {
        std::string result;
        bool first = true;
        for (std::string_view part : parts) {
            result = first ? std::string(part) : FileUtils::join_path(result, part);
            first = false;
        }
        return result;
    }

    std::string left(std::string_view item) const { return joined({path("left"), item}); }
    std::string right(std::string_view item) const { return joined({path("right"), item}); }

    FileSync::MirrorResult mirror(std::string_view item)
    {
        FileSync::MirrorOptions options;
        options.stop = panel_.stop.get_token();
        options.clock = [this] {
            if (times_.empty()) {
                return 0.0;
            }
            const double now = times_[std::min(next_time_, times_.size() - 1)];
            ++next_time_;
            return now;
        };
        if (adjust_) {
            adjust_(options);
        }
        return mirror_on_panel(left(item), right(item), panel_, options, &log_);
    }

    static std::string copy_line(const char* verb, const std::string& source, const char* size,
                                 const std::string& destination)
    {
        return std::string(verb) + " " + source + " (" + size + ")\n   \u2514> " + destination;
    }

    // The action lines that start with `prefix`, in order.
    std::vector<std::string> actions_starting(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& text : panel_.texts("action")) {
            if (text.rfind(prefix, 0) == 0) {
                found.push_back(text);
            }
        }
        return found;
    }

    bool exists(const std::string& relative) const
    {
        std::error_code ignored;
        return std::filesystem::exists(std::filesystem::symlink_status(FileUtils::to_path(path(relative)), ignored));
    }

    HookedPanel panel_;
    std::ostringstream log_;
    std::vector<double> times_; // what the clock reads, call by call
    std::size_t next_time_ = 0;
    // Changes the options of the next mirrors (a guard turned off where what
    // it guards against is the test's point).
    std::function<void(FileSync::MirrorOptions&)> adjust_;
};

} // namespace zembrill_test
