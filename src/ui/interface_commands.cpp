// SPDX-License-Identifier: Apache-2.0
#include "core/path_text.hpp"
#include "settings/saved_pair.hpp"
#include "ui/count_panel.hpp"
#include "ui/interface.hpp"
#include "ui/panel_writer.hpp"
#include "words/failure_text.hpp"

#include <exception>

void Interface::on_select(SideId side_id, std::size_t row)
{
    const std::optional<std::string> item = side(side_id).item_at(row);
    // One selection for both lists.
    view_.show_selection(side_id, row);
    if (!item) {
        selected_.reset(); // an empty row: nothing changes in the panel
        return;
    }
    selected_ = Selection{side_id, *item};
    update_stats(*item);
}

void Interface::update_stats(const std::string& item)
{
    // Whichever list was clicked, the paths are the left root's, then the right's.
    const std::string first = FileUtils::display_path(left_side.path(), item);
    const std::string second = FileUtils::display_path(right_side.path(), item);
    view_.show_paths(first, second);
    std::uint64_t id = 0;
    // Superseding the running count and numbering the new one happen under
    // the panel's lock, where the count's changes are checked.
    panel_.locked([&] {
        count_stop_.request_stop();
        id = ++compare_id;
    });
    std::optional<std::stop_source> started = start_worker([this, first, second, id, exists = disk_.exists,
                                                            rule = rule_](std::stop_token stop) {
        // A sleeping drive answers slowly: the existence tests run here, and
        // their colours reach the view while the count starts.
        const bool first_exists = exists(first);
        const bool second_exists = exists(second);
        post([this, id, first_exists, second_exists] { show_path_colours(id, first_exists, second_exists); });
        CountPanel panel(*this, id, stop);
        count_on_panel(first, second, panel, stop, rule.rule);
    });
    if (!started) {
        return; // said in the action line
    }
    panel_.locked([&] {
        if (id == compare_id.load()) {
            count_stop_ = std::move(*started);
        }
    });
}

void Interface::recount_selection()
{
    // At once, not when the new rows arrive: "Synchroniser" already works on
    // the new roots, and the panel says so. Should the item be missing from
    // its side there, the new rows drop the selection (reselect).
    if (selected_) {
        update_stats(selected_->item);
    } else {
        clear_details();
    }
}

void Interface::clear_details()
{
    panel_.locked([&] {
        count_stop_.request_stop();
        ++compare_id; // late path colours of the older count are dropped too
    });
    view_.show_paths("", "");
    set_summary(PanelState{}.summary);
}

void Interface::show_path_colours(std::uint64_t id, bool first_exists, bool second_exists)
{
    if (id == compare_id.load()) { // a newer selection has its own paths
        view_.show_path_colours(first_exists, second_exists);
    }
}

void Interface::ask_directory(SideId side_id)
{
    if (mirror_running_.load()) {
        return; // the run's paths stay in sight until it ends
    }
    Side& chosen_side = own_side(side_id);
    const std::string current = chosen_side.path();
    // As the last refresh found it: the interface thread never waits on a
    // sleeping drive.
    const std::string start = chosen_side.root_seen() ? current : dialog_fallback_folder();
    const std::optional<std::string> chosen = view_.choose_folder(start);
    if (!chosen || chosen->empty()) {
        return;
    }
    chosen_side.set_path(*chosen);
    view_.show_root(side_id, path_label_text(*chosen));
    recount_selection();
    start_refresh();
    save_settings();
}

void Interface::set_keep_versions(bool on)
{
    keep_versions_ = on;
    save_settings();
}

void Interface::set_compare_times(bool on)
{
    const FileUtils::Compare compare = on ? FileUtils::Compare::time : FileUtils::Compare::size;
    if (compare != compare_) {
        compare_ = compare;
        apply_rule_change();
    }
}

void Interface::edit_exclusions()
{
    if (const std::optional<std::string> text = view_.edit_patterns(pattern_editor(), pattern_text(exclude_))) {
        set_exclusions(edited_patterns(*text));
    }
}

void Interface::set_exclusions(const std::vector<std::string>& lines)
{
    if (lines != exclude_ || !exclude_unread_.empty()) {
        exclude_ = lines;
        exclude_unread_.clear(); // the person has said which patterns hold
        apply_rule_change();
    }
}

void Interface::apply_rule_change()
{
    // A count or a mirror running holds the rule it started with, patterns
    // and all; the new one is for what starts from here.
    rule_ = window_rule(compare_, exclude_);
    panel_.update([text = exclusions_text(rule_)](PanelState& state) { state.exclusions = text; });
    save_settings();
    if (selected_) {
        update_stats(selected_->item);
    }
    start_refresh(); // every row pending, then marked by the new rule
}

void Interface::save_settings()
{
    try {
        FileUtils::save_directories(settings_, left_side.path(), right_side.path(),
                                    {.keep_versions = keep_versions_, .ask_mass_change = ask_mass_change_.load(),
                                     .compare = compare_, .exclude = exclude_, .exclude_unread = exclude_unread_, .moves = moves_});
    } catch (const std::exception& error) {
        const std::string text = std::string("Impossible d'enregistrer les dossiers: ") + FileUtils::describe(error);
        if (mirror_running()) {
            deferred_action_ = text; // the action line is the mirror's until it ends
            return;
        }
        set_action(text);
        flush();
    }
}

void Interface::mirror_finished(const std::string& item)
{
    if (!deferred_action_.empty()) {
        set_action(deferred_action_);
        deferred_action_.clear();
    }
    // The summary shows the copy as the mirror left it.
    if (selected_ && selected_->side == SideId::left && selected_->item == item) {
        update_stats(item);
    }
}
