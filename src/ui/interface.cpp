// SPDX-License-Identifier: Apache-2.0
#include "ui/interface.hpp"

#include "core/folder.hpp"
#include "ui/root_names.hpp"

#include <exception>

DiskAccess real_disk()
{
    return {FileUtils::exists, root_names};
}

Interface::Interface(WindowView& view, const RootPair& roots, DiskAccess disk)
    : view_(view), disk_(std::move(disk)), left_side(roots.left), right_side(roots.right)
{
}

Interface::~Interface()
{
    close();
}

void Interface::start()
{
    view_.show_root(SideId::left, path_label_text(left_side.path()));
    view_.show_root(SideId::right, path_label_text(right_side.path()));
    view_.show_panel(panel_.state());
    start_refresh();
}

void Interface::close()
{
    // From here on nothing reaches the view; counts, marking passes and a
    // running mirror stop at their next check.
    {
        std::lock_guard lock(posted_mutex_);
        closing_ = true;
        posted_.clear();
    }
    workers_.stop_all();
}

void Interface::post(std::function<void()> task)
{
    std::lock_guard lock(posted_mutex_);
    if (!closing_) {
        posted_.push_back(std::move(task));
    }
}

std::stop_source Interface::start_worker(std::function<void(std::stop_token)> task)
{
    return workers_.start([this, task = std::move(task)](std::stop_token stop) {
        try {
            task(std::move(stop));
        } catch (const std::exception& error) {
            // A worker's last word: whatever failed is shown, nothing crashes.
            set_action(error.what());
            set_status(FileSync::at_rest_status);
        }
    });
}
