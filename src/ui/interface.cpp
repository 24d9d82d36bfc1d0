// SPDX-License-Identifier: Apache-2.0
#include "ui/interface.hpp"

#include "core/folder.hpp"
#include "ui/root_names.hpp"
#include "words/failure_text.hpp"

#include <exception>
#include <system_error>

DiskAccess real_disk()
{
    return {FileUtils::exists, root_names};
}

Interface::Interface(WindowView& view, const RootPair& roots, FileUtils::ConfigLocation settings, DiskAccess disk,
                     WorkerSet::Starter start_thread)
    : view_(view), settings_(std::move(settings)), disk_(std::move(disk)), left_side(roots.left), right_side(roots.right),
      workers_(std::move(start_thread)), keep_versions_(roots.keep_versions),
      settings_problem_(roots.settings_problem), ask_mass_change_(roots.ask_mass_change),
      // The window compares sizes, or sizes and times: contents are the check's.
      compare_(roots.compare == FileUtils::Compare::time ? FileUtils::Compare::time : FileUtils::Compare::size),
      exclude_(roots.exclude), exclude_unread_(roots.exclude_unread), rule_(window_rule(compare_, exclude_)),
      moves_(roots.moves)
{
    panel_.update([text = exclusions_text(rule_)](PanelState& state) { state.exclusions = text; });
}

Interface::~Interface()
{
    close();
}

void Interface::start()
{
    view_.show_root(SideId::left, path_label_text(left_side.path()));
    view_.show_root(SideId::right, path_label_text(right_side.path()));
    if (!settings_problem_.empty()) {
        set_action(settings_problem_);
    }
    view_.show_panel(panel_.state());
    start_refresh();
}

void Interface::close()
{
    // From here on nothing reaches the view; counts, marking passes and a
    // running mirror stop at their next check.
    posted_.close();
    workers_.stop_all();
}

void Interface::post(std::function<void()> task)
{
    posted_.post(std::move(task));
}

std::optional<std::stop_source> Interface::start_worker(std::function<void(std::stop_token)> task)
try {
    return workers_.start([this, task = std::move(task)](std::stop_token stop) {
        try {
            task(std::move(stop));
        } catch (const std::exception& error) {
            // A worker's last word: whatever failed is shown, nothing crashes.
            set_action(FileUtils::describe(error));
            set_status(FileSync::at_rest_status);
        }
    });
} catch (const std::system_error& error) {
    // Too many threads already, or the system is short of memory: the work
    // does not start, and the person hears why.
    set_action(std::string("Impossible de lancer le travail: ") + error.what());
    set_status(FileSync::at_rest_status);
    return std::nullopt;
}
