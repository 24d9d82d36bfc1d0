// SPDX-License-Identifier: Apache-2.0
#include "cli/command_support.hpp"

#include "core/folder.hpp"

#include <ostream>

namespace Cli {

namespace {

std::string root_problem(const char* side, const std::string& root)
{
    const FileUtils::EntryStat info = FileUtils::stat_path(root, true);
    if (info.error) {
        return std::string(side) + " cannot be read: " + root + " (" + info.error.message() + ")";
    }
    if (info.kind == FileUtils::EntryKind::missing) {
        return std::string(side) + " not found: " + root;
    }
    return {};
}

} // namespace

FileUtils::SameRule same_rule(Comparison comparison)
{
    switch (comparison) {
    case Comparison::size:
        return {FileUtils::Compare::size};
    case Comparison::time:
        return {FileUtils::Compare::time};
    case Comparison::contents:
        return {FileUtils::Compare::contents};
    }
    return {};
}

std::string left_problem(const std::string& left)
{
    return root_problem("LEFT", left);
}

std::string right_problem(const std::string& right)
{
    return root_problem("RIGHT", right);
}

ProgressPanel::Settings panel_settings(const Environment& environment, bool show, ProgressPanel::Mode mode)
{
    ProgressPanel::Settings settings;
    // With a null draw_to the panel draws nothing, yet its notices still go to standard error.
    settings.draw_to = show && environment.err_is_terminal ? &environment.err : nullptr;
    settings.width = environment.width;
    settings.stop = environment.stop;
    settings.clock = environment.clock;
    settings.mode = mode;
    settings.notices_to = &environment.err;
    settings.ticking = true;
    return settings;
}

void say_error(const Environment& environment, const std::string& text)
{
    environment.err << "zembrill-cli: " << text << "\n" << std::flush;
}

} // namespace Cli
