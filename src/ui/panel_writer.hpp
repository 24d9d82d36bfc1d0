// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "engine/count.hpp"
#include "engine/mirror.hpp"
#include "engine/progress.hpp"
#include "ui/status_panel.hpp"

#include <iosfwd>
#include <stop_token>
#include <string>
#include <vector>

// Writes the window's texts for what a mirror or a count tells: the status
// line, the action line with its colour, the transfer statistics, the
// summary and the bars. Each fact becomes the same changes, in the same
// order, whichever panel receives them (the window's, a count's, a test's).
class PanelWriter final : public FileSync::MirrorProgress, public FileSync::CountProgress {
public:
    // `log` receives a "Skipped: {path}" line for each entry left out;
    // standard output when null.
    explicit PanelWriter(FileSync::StatusPanel& panel, std::ostream* log = nullptr);

    void measuring() override;
    void transferring(const FileSync::MirrorFigures& figures) override;
    void entry(const FileSync::EntryInHand& entry) override;
    void figures(const FileSync::MirrorFigures& figures) override;
    void left_out(const FileUtils::Failure& failure) override;
    // The panel as a mirror leaves it: at rest, its failure or its last
    // entry left out in sight. True when the run may have written something
    // (the lists are looked at again); a stopped run leaves the panel as it was.
    bool mirror_ended(const FileSync::MirrorResult& result);
    // Every entry left out so far, in the order told.
    const std::vector<FileUtils::Failure>& left_out_entries() const { return left_out_; }

    void counting() override;
    void counted(const FileSync::CountResult& so_far) override;
    // The status at rest and the final summary, unless a newer count took over.
    void count_ended(const FileSync::CountResult& result);

private:
    FileSync::StatusPanel& panel_;
    std::ostream& log_;
    std::string last_left_out_; // the action line's text of the last entry left out
    std::vector<FileUtils::Failure> left_out_;
    bool transferred_ = false;  // a tree was measured and transferred
};

// The entries a run kept in the versions, counted as `zembrill-cli versions`
// counts its run folder (a folder made to hold them counts too).
std::int64_t entries_kept(const FileSync::MirrorResult& result);

// The three-line summary: up to date, out of date, and present on one side only.
std::string count_summary(const FileSync::CountResult& count);

// The transfer statistics' four lines (and a blank one): sizes, files, speeds.
std::string transfer_statistics(const FileSync::MirrorFigures& figures);

// A mirror with its texts on `panel`, and the lists refreshed after it when
// it may have written something: what the window runs on its worker.
FileSync::MirrorResult mirror_on_panel(const std::string& source, const std::string& target,
                                       FileSync::StatusPanel& panel, const FileSync::MirrorOptions& options = {},
                                       std::ostream* log = nullptr);

// A count with its texts on `panel`.
FileSync::CountResult count_on_panel(const std::string& first, const std::string& second,
                                     FileSync::StatusPanel& panel, std::stop_token stop,
                                     const FileUtils::SameRule& rule = {});
