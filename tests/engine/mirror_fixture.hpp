// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/path_text.hpp"
#include "core/utf8_path.hpp"
#include "engine/mirror.hpp"
#include "support/recorded_progress.hpp"
#include "support/temp_tree.hpp"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace zembrill_test {

// Two roots, "left" and "right", in a temporary folder; the facts a run
// tells, recorded, and a clock that reads out the times a test scripts.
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

    FileSync::MirrorResult mirror(std::string_view item) { return mirror_of(left(item), right(item)); }

    // A mirror of `source` onto `target` with the fixture's progress, and
    // its stop and clock where `options` names none.
    FileSync::MirrorResult mirror_of(const std::string& source, const std::string& target,
                                     FileSync::MirrorOptions options = {})
    {
        if (!options.stop.stop_possible()) {
            options.stop = stop_.get_token();
        }
        if (!options.clock) {
            options.clock = [this] {
                if (times_.empty()) {
                    return 0.0;
                }
                const double now = times_[std::min(next_time_, times_.size() - 1)];
                ++next_time_;
                return now;
            };
        }
        if (adjust_) {
            adjust_(options);
        }
        return FileSync::sync_directories(source, target, progress_, options);
    }

    // "copying {source} ({size}) > {destination}", as fact_line says it.
    static std::string copy_fact(const char* verb, const std::string& source, std::uint64_t size,
                                 const std::string& destination)
    {
        return std::string(verb) + " " + source + " (" + std::to_string(size) + ") > " + destination;
    }

    // The recorded facts' lines that start with `prefix`, in order.
    std::vector<std::string> facts_starting(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& line : fact_lines(progress_)) {
            if (line.rfind(prefix, 0) == 0) {
                found.push_back(line);
            }
        }
        return found;
    }

    bool exists(const std::string& relative) const
    {
        std::error_code ignored;
        return std::filesystem::exists(std::filesystem::symlink_status(FileUtils::to_path(path(relative)), ignored));
    }

    RecordedProgress progress_;
    std::stop_source stop_; // what a test asks the run to stop with
    std::vector<double> times_; // what the clock reads, call by call
    std::size_t next_time_ = 0;
    // Changes the options of the next mirrors (a guard turned off where what
    // it guards against is the test's point).
    std::function<void(FileSync::MirrorOptions&)> adjust_;
};

} // namespace zembrill_test
