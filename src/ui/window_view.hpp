// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ui/panel_state.hpp"
#include "ui/question.hpp"
#include "ui/window_rule.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

enum class SideId { left, right };

// What the window logic asks of a view, always on the interface thread. A
// view draws what it is told and forwards the person's actions to the
// logic; it decides nothing itself.
class WindowView {
public:
    virtual ~WindowView() = default;

    // Every row of one list anew, none selected, scrolled to the top.
    virtual void show_rows(SideId side, const std::vector<std::string>& rows) = 0;
    // One row's text; its selection stays as it is.
    virtual void show_row(SideId side, std::size_t index, const std::string& text) = 0;
    // The one selected row of both lists, or none.
    virtual void show_selection(std::optional<SideId> side, std::size_t index) = 0;
    // The path label above a list.
    virtual void show_root(SideId side, const std::string& text) = 0;
    // The selected item's two path lines, then their colours once known.
    virtual void show_paths(const std::string& first, const std::string& second) = 0;
    virtual void show_path_colours(bool first_exists, bool second_exists) = 0;
    // The status panel's elements that long operations change.
    virtual void show_panel(const PanelState& state) = 0;
    // Carries out pending redraw and layout work now.
    virtual void paint_now() = 0;
    // Both lists by `rows` rows (negative: towards the top).
    virtual void scroll_lists(int rows) = 0;
    // The folder dialog, opening in `start`; none when cancelled.
    virtual std::optional<std::string> choose_folder(const std::string& start) = 0;
    // A modal question: true for its first button, false for the other or
    // when the box is closed.
    virtual bool ask(const Question& question) = 0;
    // A small window listing `rows` (one entry left out each), every one.
    virtual void show_problem_list(const std::string& title, const std::vector<std::string>& rows) = 0;
    // The patterns' editor, a modal box with a text box holding `text`
    // (one pattern a line): the text as edited for its first button, none
    // for the other or when the box is closed.
    virtual std::optional<std::string> edit_patterns(const PatternEditor& texts, const std::string& text) = 0;
};
