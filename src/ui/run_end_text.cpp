// SPDX-License-Identifier: Apache-2.0
#include "ui/run_end_text.hpp"
#include "words/failure_text.hpp"

std::string run_summary(const FileSync::MirrorResult& result, std::size_t left_out, bool stopped)
{
    const std::string figures = std::to_string(result.files_copied) + " copied, " +
                                std::to_string(result.entries_deleted) + " deleted, " + std::to_string(left_out) +
                                " skipped";
    return stopped ? "Stopped: " + figures : figures;
}

std::string versions_kept_text(std::int64_t entries, const std::string& run_folder)
{
    std::string text = std::to_string(entries) + (entries == 1 ? " entry kept in versions" : " entries kept in versions");
    if (!run_folder.empty()) {
        text += " in " + run_folder;
    }
    return text;
}

std::string problem_row(const FileUtils::Failure& failure)
{
    // describe's form for the action line is "Error with {path}" above the
    // reason; a row holds both on one line. A sentence that names its own
    // paths stands alone.
    std::string text = FileUtils::describe(failure);
    const std::string heading = "Error with " + failure.path + "\n";
    if (text.starts_with(heading)) {
        text = failure.path + ": " + text.substr(heading.size());
    }
    for (char& c : text) {
        if (c == '\n') {
            c = ' ';
        }
    }
    return text;
}

std::string problems_offer(std::size_t count)
{
    if (count == 0) {
        return {};
    }
    return count == 1 ? "Voir le problème" : "Voir les " + std::to_string(count) + " problèmes";
}

Question close_during_mirror_question()
{
    return {"Synchronisation en cours",
            "Une synchronisation est en cours. L'arrêter et fermer la fenêtre ?\n"
            "Le fichier en cours de copie est abandonné ; la copie garde son ancienne version.",
            "Arrêter et fermer", "Continuer"};
}
