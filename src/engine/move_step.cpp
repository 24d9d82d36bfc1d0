// SPDX-License-Identifier: Apache-2.0
#include "engine/move_step.hpp"

#include "core/path_text.hpp"
#include "engine/right_facts.hpp"

namespace FileSync {
namespace {

using FileUtils::EntryKind;
using FileUtils::EntryStat;
using FileUtils::Folder;

// The entry moved is no extra any more: the delete pass never looks for it.
void forget_extra(LeftFolder& node, const std::string& name)
{
    const auto named = [&](const RightExtra& extra) { return extra.name == name; };
    if (node.right) {
        std::erase_if(node.right->extras, named);
    } else {
        node.extras.erase_if(named);
    }
}

} // namespace

MoveStep::Moved MoveStep::into(LeftFolder& node, const Folder* right, const std::string& right_path,
                               const std::string& right_base, bool existed)
{
    Moved moved;
    if (plan_.empty()) {
        return moved;
    }
    bool left_checked = false; // the left item still the folder listed: asked once here
    for (const PlannedMove* move : plan_.into(node)) {
        if (run_.stop_requested()) {
            break;
        }
        const std::string name = (move->folder ? node.folders[move->index] : node.files[move->index]).name.str();
        const std::string to_path = FileUtils::join_path(move->folder ? right_base : right_path, name);
        const MoveSource& from = plan_.source(*move);
        if (!right_side_.writes()) {
            right_side_.move(nullptr, move->name, nullptr, name, shown(from, move->name), to_path, move->bytes);
            (move->folder ? moved.folders : moved.files).push_back(move->index);
            forget_extra(*from.node, move->name);
            continue;
        }
        // Into a folder this run made, or the one read facing it.
        if (right == nullptr || (existed && (!node.right || !node.right->read_from(*right)))) {
            continue;
        }
        if (!left_checked) {
            left_checked = true;
            if (!guards_.left_root_unchanged()) {
                break;
            }
        }
        const Folder source = source_of(*move);
        if (!source || !source.same_mount(*right) || !still_absent_on_left(*move)) {
            continue;
        }
        moved.made = true; // tried: what stands there now is read again either way
        if (right_side_.move(&source, move->name, right, name, shown(from, move->name), to_path, move->bytes)) {
            (move->folder ? moved.folders : moved.files).push_back(move->index);
            forget_extra(*from.node, move->name);
        }
    }
    return moved;
}

std::string MoveStep::shown(const MoveSource& from, const std::string& name) const
{
    std::string path = run_.dir2;
    for (const std::string& below : from.names) {
        path = FileUtils::join_path(path, below);
    }
    return FileUtils::join_path(path, name);
}

Folder MoveStep::source_of(const PlannedMove& move)
{
    if (right_item_ == nullptr) {
        return {};
    }
    const MoveSource& from = plan_.source(move);
    std::error_code error;
    Folder source = open_right_at(*right_item_, from.names, run_.dir2, error);
    if (!source || source.identity() != from.read || source.mount_id() != from.mount ||
        !guards_.source_apart(source)) {
        return {};
    }
    const EntryStat there = source.stat(move.name, false);
    if (there.kind != (move.folder ? EntryKind::folder : EntryKind::file) || there.id != move.id) {
        return {};
    }
    if (move.folder) {
        // Never a mount point: it is moved as a folder of this mount or not at all.
        const Folder entry = source.open_child(move.name, false, shown(from, move.name), error);
        if (!entry || entry.mounted_below(source) || entry.identity() != move.id) {
            return {};
        }
    }
    return source;
}

bool MoveStep::still_absent_on_left(const PlannedMove& move) const
{
    std::error_code error;
    Folder left = left_item_->duplicate(error);
    std::string path = run_.dir1;
    for (const std::string& name : plan_.source(move).names) {
        if (!left) {
            break;
        }
        path = FileUtils::join_path(path, name);
        left = left.open_child(name, true, path, error);
    }
    if (!left) {
        // The folder gone from the left, with all it held.
        return error == std::errc::no_such_file_or_directory;
    }
    return left.stat(move.name, false).absent();
}

} // namespace FileSync
