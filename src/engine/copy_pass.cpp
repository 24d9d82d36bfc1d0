// SPDX-License-Identifier: Apache-2.0
#include "engine/copy_pass.hpp"

#include "core/path_text.hpp"

#include <algorithm>
#include <unordered_set>

namespace FileSync {

using FileUtils::EntryKind;
using FileUtils::EntryStat;
using FileUtils::Folder;
using FileUtils::RunErrc;

// The right-hand entry facing a left name: one question where the listing
// does not tell enough, none for a name the right lacks.
EntryStat CopyPass::right_entry(const FolderPair& pair, const RightNames& names, const std::string& name,
                                bool need_size)
{
    EntryStat answer;
    if (pair.right == nullptr) {
        return answer;
    }
    const auto listed = names.find(name);
    if (listed == names.end()) {
        // A drive that ignores case finds the name under another case.
        return pair.right_existed ? pair.right->stat(name, false) : answer;
    }
    if (listed->second == EntryKind::missing || (need_size && listed->second == EntryKind::file)) {
        return pair.right->stat(name, false);
    }
    answer.kind = listed->second;
    return answer;
}

void CopyPass::copy_folder(LeftFolder& node, const FolderPair& pair)
{
    MirrorResult& result = run_.result;
    std::vector<FileUtils::NamedEntry> right_listing;
    if (pair.right != nullptr && pair.right_existed) {
        if (const std::error_code error = pair.right->list(right_listing)) {
            // Nothing known of what is there: nothing is written or deleted in it.
            run_.report(pair.right_path, error);
            ++result.folders_skipped;
            return;
        }
    }
    const std::vector<std::string_view> kept_here = versions_.left_out_in(pair.right);
    const auto kept = [&](const std::string& name) {
        return std::find(kept_here.begin(), kept_here.end(), name) != kept_here.end();
    };
    if (!kept_here.empty()) {
        std::erase_if(right_listing, [&](const FileUtils::NamedEntry& entry) { return kept(entry.name); });
    }
    RightNames right_names;
    right_names.reserve(right_listing.size());
    for (const FileUtils::NamedEntry& entry : right_listing) {
        right_names.emplace(entry.name, entry.kind);
    }

    // Every subfolder there as a real folder before the files.
    std::vector<bool> ready(node.folders.size(), false);
    std::vector<bool> made(node.folders.size(), false);
    for (std::size_t i = 0; i < node.folders.size(); ++i) {
        if (!node.children[i].listed) {
            continue; // reported when the pass reaches it
        }
        const std::string& name = node.folders[i].name;
        const std::string path = FileUtils::join_path(pair.right_base, name);
        if (!kept_here.empty() && kept(name)) {
            run_.report(FileUtils::join_path(pair.left_path, name), RunErrc::versions_place);
            ++result.folders_skipped;
            continue;
        }
        const EntryStat there = right_entry(pair, right_names, name, false);
        if (there.kind == EntryKind::folder) {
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
        if (!kept_here.empty() && kept(file.name)) {
            run_.report(FileUtils::join_path(pair.left_path, file.name), RunErrc::versions_place);
            ++result.files_skipped;
            continue;
        }
        const EntryStat there = right_entry(pair, right_names, file.name, true);
        file_step(file, node.error_of(i), pair.left, pair.right, there, FileUtils::join_path(pair.left_path, file.name),
                  FileUtils::join_path(pair.right_path, file.name), file.name);
    }
    if (run_.over()) {
        return;
    }

    collect_extras(node, pair, right_listing, right_names);

    for (std::size_t i = 0; i < node.folders.size(); ++i) {
        LeftFolder& child = node.children[i];
        const std::string& name = node.folders[i].name;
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
    copy_folder(child, FolderPair{left, right ? &right : nullptr, left_path, right_path, right_path,
                                  right_existed && static_cast<bool>(right)});
}

// The right-hand names the left folder does not hold, for the delete pass.
// On a drive that ignores case, the entry a left name reached under another
// case is that name's copy, not an extra.
void CopyPass::collect_extras(LeftFolder& node, const FolderPair& pair,
                              const std::vector<FileUtils::NamedEntry>& listing, const RightNames& right_names)
{
    if (listing.empty()) {
        return;
    }
    std::unordered_set<std::string_view> left_names;
    left_names.reserve(node.folders.size() + node.files.size());
    for (const auto* group : {&node.folders, &node.files}) {
        for (const LeftEntry& entry : *group) {
            left_names.insert(entry.name);
        }
    }
    // The left's names without case, made only once an extra is met.
    std::unordered_multimap<std::string, std::string_view> folded;
    for (const FileUtils::NamedEntry& entry : listing) {
        if (left_names.contains(entry.name)) {
            continue;
        }
        if (folded.empty()) {
            for (const std::string_view name : left_names) {
                folded.emplace(FileUtils::ascii_lowercase(name), name);
            }
        }
        if (is_copy_under_other_case(folded, right_names, *pair.right, entry.name)) {
            continue;
        }
        EntryKind kind = entry.kind;
        if (kind == EntryKind::missing) {
            kind = pair.right->stat(entry.name, false).kind;
        }
        node.extras.push_back({entry.name, kind == EntryKind::folder});
    }
}

// Only where the drive ignores case: a folder that also holds the left name
// as written keeps two entries, and this one is an extra (even a hard link
// to the same file).
bool CopyPass::is_copy_under_other_case(const std::unordered_multimap<std::string, std::string_view>& folded,
                                        const RightNames& right_names, const Folder& right, const std::string& name)
{
    const auto [first, last] = folded.equal_range(FileUtils::ascii_lowercase(name));
    if (first == last) {
        return false;
    }
    const EntryStat mine = right.stat(name, false);
    for (auto it = first; it != last; ++it) {
        if (right_names.contains(it->second)) {
            continue;
        }
        const EntryStat theirs = right.stat(std::string(it->second), false);
        if (mine.id.known && mine.id == theirs.id) {
            return true;
        }
    }
    return false;
}

void CopyPass::file_step(const LeftEntry& file, const std::error_code& why_unreadable, const Folder& left,
                         const Folder* right, const EntryStat& there, const std::string& source,
                         const std::string& destination, const std::string& target_name)
{
    MirrorResult& result = run_.result;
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
    if (there.kind == EntryKind::file && there.size == file.size) {
        if (right_side_.writes()) {
            run_.progress.entry(EntryInHand{EntryVerb::checking, source, destination, file.size});
        }
        tally_.checked(file.size, run_.now() - start);
        show_statistics();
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
        return;
    }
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
