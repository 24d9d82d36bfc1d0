// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "engine/progress.hpp"

#include <mutex>
#include <optional>
#include <vector>

class PanelWriter;

// What a mirror told since the window last looked, kept as facts: the
// mirror's thread only stores them under a lock, and the window's tick
// hands them to its PanelWriter, which words them. A tick shows what the
// writer would have shown had it been told every fact: each element its
// latest text, the action line the colour of the last coloured step, and
// every entry left out said and kept.
class MirrorFacts final : public FileSync::MirrorProgress {
public:
    void measuring() override;
    void transferring(const FileSync::MirrorFigures& figures) override;
    void entry(const FileSync::EntryInHand& entry) override;
    void figures(const FileSync::MirrorFigures& figures) override;
    void left_out(const FileUtils::Failure& failure) override;

    // Hands what came since the last call to `writer`, in an order that
    // ends on the same texts. Nothing reaches the writer when nothing came.
    void write_to(PanelWriter& writer);

private:
    std::mutex mutex_;
    bool measuring_ = false;
    std::optional<FileSync::MirrorFigures> planned_; // told by transferring
    // The last step's entry, unless an entry left out came after it.
    std::optional<FileSync::EntryInHand> entry_;
    // The last step that colours the action line (a check or a copy), when
    // a later step took its text: its colour still shows.
    std::optional<FileSync::EntryInHand> coloured_;
    std::vector<FileUtils::Failure> left_out_;
    std::optional<FileSync::MirrorFigures> figures_;
};
