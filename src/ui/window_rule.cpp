// SPDX-License-Identifier: Apache-2.0
#include "ui/window_rule.hpp"


WindowRule window_rule(FileUtils::Compare compare, const std::vector<std::string>& lines)
{
    WindowRule made;
    made.rule.compare = compare;
    auto patterns = std::make_shared<const FileUtils::ExcludePatterns>(lines);
    if (!patterns->empty()) {
        made.rule.excluded = patterns.get();
        made.patterns = std::move(patterns);
    }
    return made;
}

std::string exclusions_text(const WindowRule& rule)
{
    if (!rule.patterns) {
        return "";
    }
    const std::size_t count = rule.patterns->size();
    return "Exclusions : " + std::to_string(count) + (count == 1 ? " motif" : " motifs");
}

std::string pattern_text(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

std::vector<std::string> edited_patterns(const std::string& text)
{
    std::vector<std::string> lines;
    for (const std::string& line : FileUtils::pattern_lines(text)) {
        // Spaces typed around a pattern in a text box are no part of it.
        const std::size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos) {
            lines.push_back(line.substr(first, line.find_last_not_of(" \t") - first + 1));
        }
    }
    return lines;
}

PatternEditor pattern_editor()
{
    return {"Exclusions",
            "Un motif par ligne, laissé de côté des deux côtés : *.tmp, Thumbs.db, node_modules/ (un dossier), "
            "build/cache/ (un chemin), **/*.bak (à toute profondeur).",
            "OK", "Annuler"};
}
