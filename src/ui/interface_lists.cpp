// SPDX-License-Identifier: Apache-2.0
#include "core/row_text.hpp"
#include "core/fs_error.hpp"
#include "ui/interface.hpp"
#include "ui/merged_listing.hpp"
#include "words/failure_text.hpp"

#include <chrono>
#include <memory>

namespace {

// Beside each row, the exact name of its item (none for an empty row).
std::vector<std::optional<std::string>> row_items(const MergedListing& listing, const std::vector<std::string>& rows)
{
    std::vector<std::optional<std::string>> items(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].empty()) {
            items[i] = listing.items[i];
        }
    }
    return items;
}

} // namespace

void Interface::start_refresh()
{
    if (!start_worker([this](std::stop_token) { update_listboxes(); })) {
        update_listboxes(); // no thread to spare: the lists are made here
    }
}

void Interface::update_listboxes()
{
    const std::uint64_t refresh = ++refreshes_started_;
    // A root changed during a mirror: the status line stays the mirror's.
    panel_.update_if([this] { return !mirror_owns_panel_.load(); },
                     [](PanelState& state) { state.status = "Mise à jour des listes..."; });
    flush();
    auto input = std::make_shared<MarkingInput>();
    input->left_root = left_side.path();
    input->right_root = right_side.path();
    const std::vector<std::string> left_names = disk_.list_root(input->left_root);
    std::vector<std::string> right_names = disk_.list_root(input->right_root);
    // The versions the mirror keeps are ours, never an item of the copy.
    std::erase(right_names, std::string(FileSync::versions_folder_name) + "/");
    left_side.note_root_seen(input->left_root, disk_.exists(input->left_root));
    const bool copy_there = disk_.exists(input->right_root);
    right_side.note_root_seen(input->right_root, copy_there);
    // An empty right list is explained: the copy's drive is not plugged in.
    if (!mirror_owns_panel_.load()) {
        if (!copy_there) {
            set_action(FileUtils::describe(FileUtils::failure_at(input->right_root, FileUtils::RunErrc::copy_missing)));
        } else if (copy_missing_said_.load()) {
            set_action(""); // the drive is back, or another root was chosen
        }
        copy_missing_said_.store(!copy_there);
    }
    auto listing = std::make_shared<MergedListing>(merge_listing(left_names, right_names));
    input->items = listing->items;
    input->left_names = {left_names.begin(), left_names.end()};
    input->right_names = {right_names.begin(), right_names.end()};
    // Rows belong to the interface thread: the drain never reads them while
    // they are replaced. A refresh overtaken by a newer one (a slow listing
    // at start-up, then a folder choice) shows nothing: its rows would
    // describe roots the window no longer has.
    post([this, listing, input, refresh] {
        if (refresh == refreshes_started_.load()) {
            show_rows(*listing, *input);
        }
    });
}

void Interface::show_rows(const MergedListing& listing, const MarkingInput& input)
{
    left_side.set_rows(listing.left_rows, row_items(listing, listing.left_rows), listing.left_indices);
    right_side.set_rows(listing.right_rows, row_items(listing, listing.right_rows), listing.right_indices);
    view_.show_rows(SideId::left, left_side.rows());
    view_.show_rows(SideId::right, right_side.rows());
    reselect();
    start_marking(input);
}

void Interface::start_marking(MarkingInput input)
{
    // Each refresh is a new generation: an overtaken pass stops at its next
    // item, and whatever it posted meanwhile is never applied.
    marking_stop_.request_stop();
    input.generation = ++list_generation_;
    input.rule = rule_.rule;
    input.patterns = rule_.patterns;
    marking_stop_ = start_worker([this, input = std::move(input)](std::stop_token stop) {
                        compare_directories(input, update_queue_, stop);
                    }).value_or(std::stop_source(std::nostopstate));
}

void Interface::process_queue()
{
    if (posted_.closing()) {
        return; // the view may be going: it hears nothing more
    }
    // A drain that has applied something ends once its time is up: keys,
    // clicks and drawing come between drains, and the rest waits.
    const auto deadline = std::chrono::steady_clock::now() + drain_budget;
    bool applied = false;
    while (!applied || std::chrono::steady_clock::now() < deadline) {
        const std::optional<UpdateMessage> message = update_queue_.try_pop();
        if (!message) {
            break;
        }
        if (message->generation != list_generation_) {
            continue;
        }
        if (message->kind == UpdateMessage::Kind::done) {
            if (!mirror_running()) { // a mirror's status line is its own
                set_status(FileSync::at_rest_status);
                show_panel_changes();
            }
            break; // later messages wait for the next drain
        }
        apply_marking(*message);
        applied = true;
    }
}

void Interface::apply_marking(const UpdateMessage& message)
{
    const std::string row = FileUtils::format_item(message.item, message.same);
    const bool left = message.kind != UpdateMessage::Kind::right;
    const bool right = message.kind != UpdateMessage::Kind::left;
    for (const SideId which : {SideId::left, SideId::right}) {
        if (!(which == SideId::left ? left : right)) {
            continue;
        }
        // The marker replaces the text in place: a row selected while still
        // pending stays selected.
        if (const std::optional<std::size_t> index = side(which).row_of(message.item)) {
            own_side(which).set_row(*index, row);
            view_.show_row(which, *index, row);
        }
    }
}

void Interface::reselect()
{
    if (!selected_) {
        return;
    }
    if (const std::optional<std::size_t> row = side(selected_->side).row_of(selected_->item)) {
        view_.show_selection(selected_->side, *row);
    } else {
        // Gone from its side (a root changed, or the item vanished): nothing
        // is selected, and nothing in the panel speaks of it any more.
        selected_.reset();
        clear_details();
    }
}

void Interface::sync_scroll(int delta)
{
    view_.scroll_lists(delta > 0 ? -1 : 1);
}
