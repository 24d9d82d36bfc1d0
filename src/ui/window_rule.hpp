// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/compare_rule.hpp"
#include "core/exclude_patterns.hpp"

#include <memory>
#include <string>
#include <vector>

// The rule every operation the window starts asks (the marking pass, the
// selection's count, the mirror), built once from the "Comparer aussi les
// dates" box and the patterns of the "Exclusions…" editor. Each operation
// takes a copy, patterns included: a change while one runs builds a new
// rule, and the running one keeps the patterns it started with.
struct WindowRule {
    FileUtils::SameRule rule;                                   // `excluded` points into `patterns`
    std::shared_ptr<const FileUtils::ExcludePatterns> patterns; // none when no pattern is in force
};

// `compare` is sizes or times; `lines` as the person typed them (blank
// lines and '#' comments name nothing).
WindowRule window_rule(FileUtils::Compare compare, const std::vector<std::string>& lines);

// The panel's line while patterns are in force ("Exclusions : 3 motifs");
// empty when none is.
std::string exclusions_text(const WindowRule& rule);

// The editor's text, one pattern a line, and the lines it gives back: a
// '\r' before a line's end dropped, spaces and tabs around each line
// dropped, blank lines dropped.
std::string pattern_text(const std::vector<std::string>& lines);
std::vector<std::string> edited_patterns(const std::string& text);

// The words of the patterns' editor, drawn by the view.
struct PatternEditor {
    std::string title;
    std::string hint;
    std::string ok;
    std::string cancel;
};
PatternEditor pattern_editor();
inline constexpr const char* exclusions_button_text = "Exclusions…";
inline constexpr const char* compare_times_box_text = "Comparer aussi les dates";
// Said in place of a mirror while the saved patterns could not be read.
inline constexpr const char* unread_patterns_text =
    "Les exclusions enregistrées sont illisibles : redéfinissez-les avec « Exclusions… » avant de synchroniser";
