// SPDX-License-Identifier: Apache-2.0
#include "ui/mirror_facts.hpp"

#include "ui/panel_writer.hpp"

namespace {

bool colours(const FileSync::EntryInHand& entry)
{
    return entry.verb == FileSync::EntryVerb::checking || entry.verb == FileSync::EntryVerb::copying;
}

} // namespace

void MirrorFacts::measuring()
{
    const std::lock_guard lock(mutex_);
    measuring_ = true;
}

void MirrorFacts::transferring(const FileSync::MirrorFigures& figures)
{
    const std::lock_guard lock(mutex_);
    planned_ = figures;
    figures_.reset(); // the transfer starts its bars at nothing
}

void MirrorFacts::entry(const FileSync::EntryInHand& entry)
{
    const std::lock_guard lock(mutex_);
    if (entry_ && colours(*entry_)) {
        coloured_ = std::move(entry_);
    }
    if (colours(entry)) {
        coloured_.reset();
    }
    entry_ = entry;
}

void MirrorFacts::figures(const FileSync::MirrorFigures& figures)
{
    const std::lock_guard lock(mutex_);
    figures_ = figures;
}

void MirrorFacts::left_out(const FileUtils::Failure& failure)
{
    const std::lock_guard lock(mutex_);
    if (entry_ && colours(*entry_)) {
        coloured_ = std::move(entry_);
    }
    entry_.reset();
    left_out_.push_back(failure);
}

void MirrorFacts::write_to(PanelWriter& writer)
{
    const std::lock_guard lock(mutex_);
    // Each kept fact once, then gone: the next tick words only what is new.
    const auto hand_over = [](auto& kept, const auto& tell) {
        if (kept) {
            tell(*kept);
            kept.reset();
        }
    };
    if (measuring_) {
        writer.measuring();
        measuring_ = false;
    }
    hand_over(planned_, [&](const FileSync::MirrorFigures& figures) { writer.transferring(figures); });
    hand_over(coloured_, [&](const FileSync::EntryInHand& entry) { writer.entry(entry); });
    for (const FileUtils::Failure& failure : left_out_) {
        writer.left_out(failure);
    }
    left_out_.clear();
    hand_over(entry_, [&](const FileSync::EntryInHand& entry) { writer.entry(entry); });
    hand_over(figures_, [&](const FileSync::MirrorFigures& figures) { writer.figures(figures); });
}
