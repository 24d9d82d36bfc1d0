// SPDX-License-Identifier: Apache-2.0
#include "engine/change_judge.hpp"

#include "core/path_text.hpp"
#include "core/tree_walk.hpp"
#include "engine/right_facts.hpp"
#include "engine/right_place.hpp"
#include "engine/right_removal.hpp"

#include <memory>
#include <string>
#include <utility>

namespace FileSync {
namespace {

using FileUtils::EntryKind;
using FileUtils::EntryStat;
using FileUtils::Folder;

class Judge {
public:
    Judge(const RunVersions& versions, const std::stop_token& stop, const FileUtils::SameRule& rule)
        : versions_(versions), stop_(stop), rule_(rule)
    {
    }

    void folder(LeftFolder& node, RightPlace& place)
    {
        if (!node.listed || stop_.stop_requested()) {
            return; // nothing facing an unlisted folder is written or deleted
        }
        RightFacts level;
        level.level = true;
        const RightFacts* facts = node.right.get();
        if (facts == nullptr && node.read_level) {
            facts = &level;
        }
        if (facts == nullptr) {
            facts = read(node, place, level);
        }
        if (facts == nullptr || facts->listing_error) {
            return; // not known: the copy pass reads it again or reports it
        }
        if (facts->level) {
            change_.right_files += static_cast<std::int64_t>(node.files.size());
        } else {
            files(node, *facts, place);
        }
        for (std::size_t i = 0; i < node.folders.size(); ++i) {
            LeftFolder& child = node.children[i];
            if (!child.listed) {
                continue;
            }
            const EntryStat there = facts->folder_at(i);
            const std::string name = node.folders[i].name.str();
            if (there.kind == EntryKind::folder) {
                RightPlace below(place, name);
                folder(child, below);
                continue;
            }
            if (there.kind == EntryKind::missing && there.error) {
                continue; // left out by the copy pass
            }
            if (there.kind != EntryKind::missing) {
                deleted_entry(place, name, false); // a file or a link where the left has a folder
            }
            all_new(child);
        }
    }

    // A left folder with nothing facing it: every file in it and below is new.
    void all_new(const LeftFolder& node)
    {
        if (!node.listed) {
            return;
        }
        for (const LeftEntry& file : node.files) {
            if (file.kind == EntryKind::file) {
                change_.bytes_to_write += file.size;
            }
        }
        for (const LeftFolder& child : node.children) {
            all_new(child);
        }
    }

    const PlannedChange& change() const { return change_; }

private:
    // Reads the right folder here now, as the reader would have.
    const RightFacts* read(LeftFolder& node, RightPlace& place, const RightFacts& level)
    {
        const Folder* right = place.get();
        if (right == nullptr) {
            return nullptr;
        }
        RightFacts facts =
            read_right_folder(node, *right, versions_.left_out_in(right), stop_, rule_, place.relative());
        if (facts.listing_error == read_stopped()) {
            return nullptr;
        }
        if (facts.level) {
            node.right_read = facts.folder;
            node.right_mount = facts.mount;
            node.read_level = true;
            return &level;
        }
        node.right = std::make_unique<RightFacts>(std::move(facts));
        return node.right.get();
    }

    void files(const LeftFolder& node, const RightFacts& facts, RightPlace& place)
    {
        for (std::size_t i = 0; i < node.files.size(); ++i) {
            const LeftEntry& file = node.files[i];
            const EntryStat there = facts.file_at(i, file);
            if (there.kind == EntryKind::missing && there.error) {
                continue; // left out
            }
            if (file.kind != EntryKind::file) {
                // Left out by the copy pass: what stands there stays.
                change_.right_files += there.kind == EntryKind::file ? 1 : 0;
                continue;
            }
            switch (there.kind) {
            case EntryKind::file:
                ++change_.right_files;
                if (!rule_.same_file(file.stat(), there)) { // as the copy pass decides
                    ++change_.files_replaced;
                    change_.bytes_to_write += file.size;
                }
                break;
            case EntryKind::missing:
                change_.bytes_to_write += file.size;
                break;
            case EntryKind::folder:
                if (place.get() != nullptr && spares_folder(rule_, *place.get(), file.name.str(), place.relative())) {
                    break; // a folder the user leaves out, or holding one, is not replaced (the copy pass says so)
                }
                deleted_entry(place, file.name.str(), true);
                change_.bytes_to_write += file.size;
                break;
            case EntryKind::link:
            case EntryKind::other:
                deleted_entry(place, file.name.str(), false);
                change_.bytes_to_write += file.size;
                break;
            }
        }
        for (const RightExtra& extra : facts.extras) {
            deleted_entry(place, extra.name, extra.folder);
        }
    }

    // A right-hand entry the run deletes: a folder with every file below it.
    void deleted_entry(RightPlace& place, const std::string& name, bool folder)
    {
        const std::int64_t files = folder ? files_below(place, name) : 1;
        change_.right_files += files;
        change_.files_deleted += files;
    }

    std::int64_t files_below(RightPlace& place, const std::string& name)
    {
        const Folder* right = place.get();
        if (right == nullptr) {
            return 0;
        }
        std::error_code error;
        const Folder doomed = right->open_child(name, false, FileUtils::join_path(right->path(), name), error);
        if (!doomed || doomed.mounted_below(*right)) {
            return 0; // the delete pass leaves it, and says so
        }
        std::int64_t files = 0;
        FileUtils::WalkOptions options;
        options.excluded = rule_.excluded; // what the user leaves out stays
        options.excluded_base = FileUtils::entry_path(place.relative(), name);
        FileUtils::walk_tree(doomed, [&](const FileUtils::WalkFolder& folder) {
            files += static_cast<std::int64_t>(folder.listing.files.size());
            return !stop_.stop_requested();
        }, options);
        return files;
    }

    const RunVersions& versions_;
    const std::stop_token& stop_;
    const FileUtils::SameRule& rule_;
    PlannedChange change_;
};

} // namespace

PlannedChange judge_change(LeftFolder& tree, const Folder* right_item, const RunVersions& versions,
                           const std::stop_token& stop, const FileUtils::SameRule& rule)
{
    Judge judge(versions, stop, rule);
    if (right_item == nullptr) {
        judge.all_new(tree);
    } else {
        RightPlace place(right_item);
        judge.folder(tree, place);
    }
    return judge.change();
}

} // namespace FileSync
