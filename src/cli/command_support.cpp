#include "cli/command_support.hpp"

#include "core/entry_info.hpp"

#include <ostream>

namespace Cli {

std::string left_problem(const std::string& left)
{
    const FileUtils::EntryInfo info = FileUtils::query_entry(left);
    switch (info.presence) {
    case FileUtils::Presence::absent:
        return "LEFT not found: " + left;
    case FileUtils::Presence::unknown:
        return "LEFT cannot be read: " + left + " (" + info.error.message() + ")";
    case FileUtils::Presence::present:
        break;
    }
    return {};
}

ProgressPanel::Settings panel_settings(const Environment& environment, bool show, ProgressPanel::Mode mode)
{
    ProgressPanel::Settings settings;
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
