// SPDX-License-Identifier: Apache-2.0
#include "ui/panel_writer.hpp"

#include "core/size_format.hpp"
#include "engine/run_contents.hpp"
#include "ui/copy_step.hpp"
#include "ui/run_end_text.hpp"
#include "words/failure_text.hpp"

#include <array>
#include <charconv>
#include <iostream>

using FileSync::EntryVerb;
using FileSync::ProgressBar;
using FileSync::TextColour;

namespace {

std::string two_decimals(double value)
{
    // The largest double has 309 digits before the point; with a sign, the point and two decimals
    // that is 313 characters, so 400 always suffice and the result's error code needs no test.
    std::array<char, 400> buffer; // to_chars writes what is read back
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 2);
    return std::string(buffer.data(), result.ptr);
}

std::string size_text(std::uint64_t bytes)
{
    return FileUtils::size_format(static_cast<double>(bytes));
}

// Speeds are taken over the time spent plus one second, so the first file
// never divides by nothing.
constexpr double speed_time_offset = 1.0;

} // namespace

// Both the panel and the log are held by reference and must outlive the writer.
PanelWriter::PanelWriter(FileSync::StatusPanel& panel, std::ostream* log)
    : panel_(panel), log_(log != nullptr ? *log : std::cout)
{
}

void PanelWriter::measuring()
{
    panel_.set_status("Calculating directory size...");
    panel_.flush();
}

// The values go back to 0 before the new maxima are set: each call is a change of its own and the
// panel may be shown between two of them, when an old value could exceed a smaller new maximum.
void PanelWriter::transferring(const FileSync::MirrorFigures& figures)
{
    // Tells mirror_ended that there are bars and statistics to put back at rest.
    transferred_ = true;
    panel_.set_status("Transferring files...");
    panel_.set_bar_value(ProgressBar::files, 0);
    panel_.set_bar_value(ProgressBar::size, 0);
    panel_.set_bar_maximum(ProgressBar::files, figures.files_planned);
    panel_.set_bar_maximum(ProgressBar::size, static_cast<std::int64_t>(figures.bytes_planned));
    panel_.flush();
}

void PanelWriter::entry(const FileSync::EntryInHand& entry)
{
    switch (entry.verb) {
    case EntryVerb::checking:
        panel_.set_action(FileSync::copy_line("Checking", entry.source, entry.size, entry.destination),
                          TextColour::green);
        return;
    case EntryVerb::copying:
        panel_.set_action(FileSync::copy_line("Copying", entry.source, entry.size, entry.destination),
                          TextColour::red);
        break;
    case EntryVerb::deleting:
        panel_.set_action("Deleting " + entry.destination);
        break;
    case EntryVerb::deleting_folder:
        panel_.set_action("Deleting directory " + entry.destination);
        break;
    case EntryVerb::versioning:
        panel_.set_action("Versioning " + entry.destination);
        break;
    case EntryVerb::moving:
        panel_.set_action(FileSync::move_line(entry.source, entry.destination));
        break;
    }
    panel_.flush();
}

std::string transfer_statistics(const FileSync::MirrorFigures& figures)
{
    // Built in one buffer: this runs for every file of the tree.
    std::string text;
    text.reserve(160);
    text.append("Taille totale: ")
        .append(size_text(figures.bytes_done))
        .append("/")
        .append(size_text(figures.bytes_planned))
        .append("\nFichiers totaux: ")
        .append(std::to_string(figures.files_done))
        .append("/")
        .append(std::to_string(figures.files_planned))
        .append(" fichiers\n\nVitesse d'écriture: ")
        .append(FileUtils::size_format(static_cast<double>(figures.bytes_written) /
                                       (figures.write_seconds + speed_time_offset)))
        .append("/s\nVitesse de lecture: ")
        .append(two_decimals(static_cast<double>(figures.files_checked) / (figures.check_seconds + speed_time_offset)))
        .append(" fichiers/s");
    return text;
}

void PanelWriter::figures(const FileSync::MirrorFigures& figures)
{
    panel_.set_statistics(transfer_statistics(figures));
    panel_.set_bar_value(ProgressBar::files, figures.files_done);
    panel_.set_bar_value(ProgressBar::size, static_cast<std::int64_t>(figures.bytes_done));
    panel_.flush();
}

void PanelWriter::left_out(const FileUtils::Failure& failure)
{
    last_left_out_ = FileUtils::describe(failure);
    left_out_.push_back(failure);
    panel_.set_action(last_left_out_);
    log_ << "Skipped: " << failure.path << std::endl;
}

bool PanelWriter::mirror_ended(const FileSync::MirrorResult& result)
{
    if (!result.completed && !result.refused && !result.failure) {
        return false; // stopped on request: quietly
    }
    if (result.refused || !result.completed) {
        panel_.set_action(FileSync::describe(result));
        panel_.set_status(FileSync::at_rest_status);
        panel_.flush();
        return !result.refused;
    }
    // A run that left anything out keeps its last failure in sight; else
    // one that kept entries in the versions says how many.
    const bool kept = result.entries_versioned > 0 && last_left_out_.empty();
    const std::string action = !last_left_out_.empty() ? last_left_out_
                               : kept                  ? versions_kept_text(entries_kept(result), result.versions_run)
                                                       : std::string("\n");
    if (transferred_) {
        panel_.set_status(FileSync::at_rest_status);
        panel_.set_action(action);
        panel_.set_statistics("\n\n\n\n");
        panel_.set_bar_value(ProgressBar::files, 0);
        panel_.set_bar_value(ProgressBar::size, 0);
        panel_.flush();
    } else if (kept) {
        panel_.set_action(action);
        panel_.flush();
    }
    return true;
}

void PanelWriter::counting()
{
    panel_.set_status("Comparaison en cours...");
    panel_.flush();
}

// The total grows as the count goes on, so the files bar's maximum follows it; the bar's value is
// left alone.
void PanelWriter::counted(const FileSync::CountResult& so_far)
{
    panel_.set_summary(count_summary(so_far));
    panel_.set_bar_maximum(ProgressBar::files, so_far.total());
    panel_.flush();
}

void PanelWriter::count_ended(const FileSync::CountResult& result)
{
    if (result.superseded) {
        return;
    }
    panel_.set_status(FileSync::at_rest_status);
    panel_.set_summary(count_summary(result));
    if (!result.unseen.empty()) {
        // The figures leave out what lies below it: the user must know where.
        panel_.set_action(FileUtils::describe(result.unseen.front()));
    }
    panel_.flush();
}

std::int64_t entries_kept(const FileSync::MirrorResult& result)
{
    if (result.versions_run.empty()) {
        return result.entries_versioned; // a dry run: the moves planned
    }
    return FileSync::run_contents(result.versions_run).entries;
}

// Three lines with no newline at the end, the same height as the blank summary "\n\n" that
// PanelState starts with.
std::string count_summary(const FileSync::CountResult& count)
{
    return std::to_string(count.match_correct) + " fichiers présents et à jour (" +
           FileUtils::size_format(static_cast<double>(count.match_correct_size)) + ")\n" +
           std::to_string(count.match_incorrect) + " fichiers présents et non à jour (" +
           FileUtils::size_format(static_cast<double>(count.match_incorrect_size)) + ")\n" +
           std::to_string(count.non_match) + " fichiers non présents (" +
           FileUtils::size_format(static_cast<double>(count.non_match_size)) + ")";
}

// Runs the whole mirror on the calling thread. The lists are refreshed last, once the end texts
// are written: in Interface, refresh_lists() gives up the mirror's hold on the panel, and the
// refresh it starts may set the status line again.
FileSync::MirrorResult mirror_on_panel(const std::string& source, const std::string& target,
                                       FileSync::StatusPanel& panel, const FileSync::MirrorOptions& options,
                                       std::ostream* log)
{
    PanelWriter writer(panel, log);
    const FileSync::MirrorResult result = FileSync::sync_directories(source, target, writer, options);
    if (writer.mirror_ended(result)) {
        panel.refresh_lists();
    }
    return result;
}

FileSync::CountResult count_on_panel(const std::string& first, const std::string& second,
                                     FileSync::StatusPanel& panel, std::stop_token stop,
                                     const FileUtils::SameRule& rule)
{
    PanelWriter writer(panel);
    const FileSync::CountResult result =
        FileSync::count_directory_comparison(first, second, writer, std::move(stop), {}, {}, rule);
    writer.count_ended(result);
    return result;
}
