// SPDX-License-Identifier: Apache-2.0
#include "engine/copy_pass.hpp"

#include "core/path_text.hpp"
#include "engine/right_removal.hpp"

#include <algorithm>
#include <memory>

namespace FileSync {

using FileUtils::EntryKind;
using FileUtils::EntryStat;
using FileUtils::Folder;
using FileUtils::RunErrc;

void CopyPass::copy_folder(LeftFolder& node, const FolderPair& pair)
{
    MirrorResult& result = run_.result;
    if (!node.listed) {
        // What the left holds is not known: nothing facing it is written,
        // and nothing there becomes an extra for the delete pass.
        run_.report(pair.left_path, node.error);
        ++result.folders_skipped;
        return;
    }
    const std::vector<std::string_view> kept_here = versions_.left_out_in(pair.right);
    const auto kept = [&](const std::string& name) {
        return std::find(kept_here.begin(), kept_here.end(), name) != kept_here.end();
    };
    // Moves into it first, before anything is written there: what they
    // bring is then compared like the rest.
    const MoveStep::Moved moved = moves_.into(node, pair.right, pair.right_path, pair.right_base, pair.right_existed);
    // What the right folder holds, read ahead or read now; nothing where it
    // is new (or still to be made in a dry run).
    std::unique_ptr<RightFacts> facts = std::move(node.right);
    if (!facts && node.read_level) {
        facts = std::make_unique<RightFacts>();
        facts->folder = node.right_read;
        facts->mount = node.right_mount;
        facts->level = true;
    }
    // What was read ahead below this folder holds only where it was read
    // from the folder written to.
    bool read_ahead = false;
    if (pair.right != nullptr && (pair.right_existed || moved.made)) {
        // A folder something was moved into is read again; what was read
        // below it still holds where it is still the folder read.
        read_ahead = facts && facts->read_from(*pair.right);
        if (moved.made || !read_ahead) {
            facts = std::make_unique<RightFacts>(
                read_right_folder(node, *pair.right, kept_here, {}, run_.options.rule, pair.relative));
        }
        if (facts->listing_error) {
            // Nothing known of what is there: nothing is written or deleted in it.
            run_.report(pair.right_path, facts->listing_error);
            ++result.folders_skipped;
            return;
        }
    } else {
        facts.reset();
    }

    // Every subfolder there as a real folder before the files.
    std::vector<bool> ready(node.folders.size(), false);
    std::vector<bool> made(node.folders.size(), false);
    for (std::size_t i = 0; i < node.folders.size(); ++i) {
        if (!node.children[i].listed) {
            continue; // reported when the pass reaches it
        }
        const std::string name = node.folders[i].name.str();
        const std::string path = FileUtils::join_path(pair.right_base, name);
        if (!kept_here.empty() && kept(name)) {
            run_.report(FileUtils::join_path(pair.left_path, name), RunErrc::versions_place);
            ++result.folders_skipped;
            continue;
        }
        const EntryStat there = facts ? facts->folder_at(i) : EntryStat{};
        if (there.kind == EntryKind::folder || moved.folder(i)) {
            ready[i] = true;
            continue;
        }
        if (there.kind == EntryKind::missing && there.error) {
            run_.report(path, there.error);
            ++result.folders_skipped;
            continue;
        }
        if (there.kind != EntryKind::missing && !right_side_.replace(pair.right, name, false, path)) {
            if (run_.ended()) {
                return;
            }
            ++result.folders_skipped;
            continue;
        }
        ready[i] = right_side_.make_folder(pair.right, name, path);
        made[i] = true;
    }

    for (std::size_t i = 0; i < node.files.size(); ++i) {
        if (run_.stop_requested()) {
            return;
        }
        const LeftEntry& file = node.files[i];
        if (!kept_here.empty() && kept(file.name.str())) {
            run_.report(FileUtils::join_path(pair.left_path, file.name), RunErrc::versions_place);
            ++result.files_skipped;
            continue;
        }
        if (!right_side_.writes() && moved.file(i)) {
            up_to_date(file, FileUtils::join_path(pair.left_path, file.name),
                       FileUtils::join_path(pair.right_path, file.name), run_.now());
            continue; // a dry run: there once moved
        }
        const EntryStat there = facts ? facts->file_at(i, file) : EntryStat{};
        if (there.kind == EntryKind::folder && pair.right != nullptr &&
            spares_folder(run_.options.rule, *pair.right, file.name.str(), pair.relative)) {
            // The folder there is one the user leaves out, or holds one: never replaced.
            run_.report(FileUtils::join_path(pair.right_path, file.name), RunErrc::left_out_on_copy);
            ++result.files_skipped;
            continue;
        }
        file_step(file, node.error_of(i), pair.left, pair.right, there, FileUtils::join_path(pair.left_path, file.name),
                  FileUtils::join_path(pair.right_path, file.name), file.name.str());
    }
    if (run_.over()) {
        return;
    }

    if (facts) {
        node.right_read = facts->folder;
        node.extras = std::move(facts->extras);
        result.entries_excluded += facts->excluded;
        facts.reset(); // the plan keeps only what the delete pass needs
    }

    for (std::size_t i = 0; i < node.folders.size(); ++i) {
        LeftFolder& child = node.children[i];
        const std::string name = node.folders[i].name.str();
        const std::string left_path = FileUtils::join_path(pair.left_path, name);
        const std::string right_path = FileUtils::join_path(pair.right_base, name);
        if (!child.listed && child.error == copy_folder_error()) {
            run_.report(FileUtils::failure_at(left_path, RunErrc::copy_reached_from_source, run_.dir2));
            ++result.folders_skipped;
            continue;
        }
        if (!child.listed) {
            run_.report(left_path, child.error);
            ++result.folders_skipped;
            continue;
        }
        if (!ready[i]) {
            continue;
        }
        if (!right_side_.writes() && moved.folder(i)) {
            check_level(child, left_path, right_path); // a dry run: there once moved, the same tree
            continue;
        }
        // A folder read level is told up to date without reading it again,
        // once every folder of it is still the folder read: the run's own
        // writes (a file of another case on a drive that ignores case) or
        // somebody else's may have put another there since.
        if (read_ahead && child.level && !made[i] && still_level(child, *pair.right, name, right_path)) {
            check_level(child, left_path, right_path);
            if (run_.over()) {
                return;
            }
            continue;
        }
        enter(child, pair, name, left_path, right_path, !made[i]);
        if (run_.over()) {
            return;
        }
        node.extras_below = node.extras_below || child.extras_below || !child.extras.empty();
    }
}

void CopyPass::enter(LeftFolder& child, const FolderPair& pair, const std::string& name, const std::string& left_path,
                     const std::string& right_path, bool right_existed)
{
    std::error_code error;
    const Folder left = pair.left.open_child(name, true, left_path, error);
    if (!left) {
        run_.report(left_path, error);
        ++run_.result.folders_skipped;
        return;
    }
    Folder right;
    // In a dry run a folder still to be made is not there: all of it is to copy.
    if (pair.right != nullptr && (right_side_.writes() || right_existed)) {
        right = pair.right->open_child(name, false, right_path, error);
        if (!right) {
            run_.report(right_path, error);
            ++run_.result.folders_skipped;
            return;
        }
        if (right.mounted_below(*pair.right)) {
            run_.report(right_path, RunErrc::mount_point);
            ++run_.result.folders_skipped;
            return;
        }
        if (!guards_.source_apart(right)) {
            return;
        }
    }
    const std::string relative = FileUtils::entry_path(pair.relative, name);
    copy_folder(child, FolderPair{left, right ? &right : nullptr, left_path, right_path, right_path,
                                  right_existed && static_cast<bool>(right), relative});
}

void CopyPass::file_step(const LeftEntry& file, const std::error_code& why_unreadable, const Folder& left,
                         const Folder* right, const EntryStat& there, const std::string& source,
                         const std::string& destination, const std::string& target_name)
{
    MirrorResult& result = run_.result;
    right_side_.settle(false); // the copies made ahead meanwhile, in place
    if (file.kind != EntryKind::file) {
        const std::error_code why = why_unreadable ? why_unreadable
                                                   : std::make_error_code(std::errc::invalid_argument); // a pipe
        run_.report(source, why);
        ++result.files_skipped;
        return;
    }
    if (there.kind == EntryKind::missing && there.error) {
        run_.report(source, there.error, destination);
        ++result.files_skipped;
        return;
    }
    const double start = run_.now();
    if (run_.options.rule.same_file(file.stat(), there)) {
        up_to_date(file, source, destination, start);
        return;
    }
    // A folder, a link or a pipe where the left has a file: never up to
    // date, and never written through. (No right folder: nothing there.)
    if (there.kind != EntryKind::missing && there.kind != EntryKind::file &&
        !right_side_.replace(right, target_name, there.kind == EntryKind::folder, destination)) {
        if (!run_.ended()) {
            ++result.files_skipped;
        }
        return;
    }
    // A long file moves the figures and bars while it is copied; its end is
    // shown below, once the copy is in place.
    std::uint64_t next_shown = 0;
    const CopyWatch watch{[&](std::uint64_t done) {
                              if (done >= next_shown && done < file.size) {
                                  next_shown = done + (std::uint64_t{1} << 20);
                                  show_statistics(done, run_.now() - start);
                              }
                          },
                          run_.options.stop_now};
    switch (right_side_.copy(left, file, right, target_name, source, destination, there.kind == EntryKind::file,
                             watch, start)) {
    case CopyOutcome::copied:
        show_statistics();
        return;
    case CopyOutcome::skipped:
        ++result.files_skipped;
        return;
    case CopyOutcome::planned:
    case CopyOutcome::stopped:
    case CopyOutcome::handed_over: // told and counted once in place
        return;
    }
}

bool CopyPass::mark_level(LeftFolder& node)
{
    bool level = node.listed && node.read_level && node.right_read.known && node.file_errors.empty() &&
                 !guards_.bounds.listed.contains(node.right_read) && versions_.left_out_in(node.right_read).empty();
    for (LeftFolder& child : node.children) {
        const bool child_level = mark_level(child); // every folder below is marked
        level = level && child_level;
    }
    node.level = level;
    return level;
}

bool CopyPass::still_level(const LeftFolder& node, const Folder& parent, const std::string& name,
                           const std::string& path) const
{
    std::error_code error;
    const Folder right = parent.open_child(name, false, path, error);
    if (!right || right.mounted_below(parent) || !node.read_level || node.right_read != right.identity() ||
        node.right_mount != right.mount_id()) {
        return false;
    }
    for (std::size_t i = 0; i < node.folders.size(); ++i) {
        const std::string child = node.folders[i].name.str();
        if (!still_level(node.children[i], right, child, FileUtils::join_path(path, child))) {
            return false;
        }
    }
    return true;
}

void CopyPass::check_level(LeftFolder& node, const std::string& left_path, const std::string& right_path)
{
    node.right.reset();
    for (const LeftEntry& file : node.files) {
        if (run_.stop_requested()) {
            return;
        }
        const double start = run_.now();
        up_to_date(file, FileUtils::join_path(left_path, file.name), FileUtils::join_path(right_path, file.name),
                   start);
    }
    for (std::size_t i = 0; i < node.folders.size(); ++i) {
        const std::string name = node.folders[i].name.str();
        check_level(node.children[i], FileUtils::join_path(left_path, name), FileUtils::join_path(right_path, name));
        if (run_.over()) {
            return;
        }
    }
}

void CopyPass::up_to_date(const LeftEntry& file, const std::string& source, const std::string& destination,
                          double start)
{
    if (right_side_.writes()) {
        run_.progress.entry(EntryInHand{EntryVerb::checking, source, destination, file.size});
    }
    tally_.checked(file.size, run_.now() - start);
    show_statistics();
}

void CopyPass::show_statistics(std::uint64_t in_hand, double in_hand_time)
{
    tally_.into(run_.result);
    if (!right_side_.writes() || right_side_.single_file()) {
        return;
    }
    run_.progress.figures(tally_.figures(in_hand, in_hand_time));
}

} // namespace FileSync
