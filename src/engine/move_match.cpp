// SPDX-License-Identifier: Apache-2.0
#include "engine/move_match.hpp"

#include "core/path_text.hpp"
#include "engine/right_facts.hpp"
#include "engine/right_place.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

namespace FileSync {

void MovePlan::add(PlannedMove move)
{
    by_target_.emplace(move.to, moves_.size());
    moves_.push_back(std::move(move));
}

std::size_t MovePlan::add_source(MoveSource source)
{
    sources_.push_back(std::move(source));
    return sources_.size() - 1;
}

std::vector<const PlannedMove*> MovePlan::into(const LeftFolder& to) const
{
    std::vector<const PlannedMove*> found;
    const auto [first, last] = by_target_.equal_range(&to);
    for (auto it = first; it != last; ++it) {
        found.push_back(&moves_[it->second]);
    }
    // In the order they were found, whatever the map's order.
    std::sort(found.begin(), found.end());
    return found;
}

std::int64_t MovePlan::files() const
{
    std::int64_t files = 0;
    for (const PlannedMove& move : moves_) {
        files += move.files;
    }
    return files;
}

std::uint64_t MovePlan::bytes() const
{
    std::uint64_t bytes = 0;
    for (const PlannedMove& move : moves_) {
        bytes += move.bytes;
    }
    return bytes;
}

namespace {

using FileUtils::EntryKind;
using FileUtils::EntryStat;
using FileUtils::Folder;

std::uint64_t mixed(std::uint64_t x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

std::uint64_t name_hash(std::string_view name)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : name) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    }
    return hash;
}

// A tree's signature: its names and sizes at every level, whatever order
// they are listed in (each level sums its entries' terms), with what it
// holds. No memory per entry: a folder's is made from its subfolders' as
// the walk comes back up.
struct Shape {
    std::uint64_t sum = 0;
    std::int64_t files = 0;
    std::uint64_t bytes = 0;
    std::uint64_t entries = 0;

    void file(std::string_view name, std::uint64_t size)
    {
        sum += mixed(name_hash(name) ^ mixed(size));
        ++files;
        bytes += size;
        ++entries;
    }
    void folder(std::string_view name, const Shape& below)
    {
        sum += mixed(name_hash(name) + 0x5bd1e995ULL * below.signature());
        files += below.files;
        bytes += below.bytes;
        ++entries;
    }
    std::uint64_t signature() const { return mixed(sum ^ mixed(entries)); }
};

// An extra, with what it holds: a folder's shape, a file's size and time.
struct Extra {
    std::size_t place = 0; // the plan's source it stands in
    std::string name;
    bool folder = false;
    FileUtils::Identity id;
    Shape shape;
    std::uint32_t mtime = 0;
};

// How many extras and new entries share one signature (or one size and
// time), and the last of each.
struct Slot {
    int extras = 0;
    std::size_t extra = 0;
    int news = 0;
    LeftFolder* to = nullptr;
    std::size_t index = 0;
};

std::uint64_t file_key(std::uint64_t size, std::uint32_t mtime)
{
    return mixed(size) ^ mixed(mtime + 0x2545f4914f6cdd1dULL);
}

class Matcher {
public:
    explicit Matcher(const MoveSearch& search) : search_(search) {}

    MovePlan run(LeftFolder& tree)
    {
        RightPlace item(search_.right_item);
        gather(tree, item);
        if (extras_.empty() || stopped()) {
            return {};
        }
        walk_known(tree, [this](LeftFolder& parent, std::size_t i) { count_folders(parent.children[i]); },
                   [](LeftFolder&, std::size_t) {});
        walk_known(tree, [this](LeftFolder& parent, std::size_t i) { pick_folder(parent, i); },
                   [this](LeftFolder& parent, std::size_t i) { count_file(parent, i); });
        for (const auto& [key, slot] : files_) {
            if (slot.extras == 1 && slot.news == 1 && !stopped()) {
                const Extra& extra = extras_[slot.extra];
                const LeftEntry& file = slot.to->files[slot.index];
                if (extra.name == file.name.str() || file.size >= move_least_bytes) {
                    add(slot.extra, slot.to, slot.index);
                }
            }
        }
        if (stopped()) {
            return {};
        }
        name_sources(tree);
        return std::move(plan_);
    }

private:
    bool stopped() const { return search_.stop.stop_requested(); }

    // The names leading to each folder moves come from, found by one walk
    // of the plan: kept only for those, not for every folder with extras.
    void name_sources(LeftFolder& tree)
    {
        std::unordered_map<const LeftFolder*, std::vector<std::size_t>> wanted;
        for (const PlannedMove& move : plan_.all()) {
            if (!named_[move.from]) {
                named_[move.from] = true;
                wanted[plan_.source(move.from).node].push_back(move.from);
            }
        }
        std::vector<std::string> names;
        name_below(tree, names, wanted);
    }

    void name_below(const LeftFolder& node, std::vector<std::string>& names,
                    std::unordered_map<const LeftFolder*, std::vector<std::size_t>>& wanted)
    {
        if (wanted.empty()) {
            return;
        }
        if (const auto found = wanted.find(&node); found != wanted.end()) {
            for (const std::size_t source : found->second) {
                plan_.source(source).names = names;
            }
            wanted.erase(found);
        }
        for (std::size_t i = 0; i < node.folders.size(); ++i) {
            names.push_back(node.folders[i].name.str());
            name_below(node.children[i], names, wanted);
            names.pop_back();
        }
    }

    // The extras of every right folder read whose left folder was listed.
    void gather(LeftFolder& node, RightPlace& place)
    {
        if (!node.listed || stopped()) {
            return;
        }
        const RightFacts* facts = node.right.get();
        if (facts != nullptr && facts->listing_error) {
            return;
        }
        if (facts == nullptr && !node.read_level) {
            return; // not read: nothing known of it
        }
        if (facts != nullptr && !facts->extras.empty()) {
            extras_in(node, *facts, place);
        }
        for (std::size_t i = 0; i < node.folders.size(); ++i) {
            if (node.children[i].listed && (facts == nullptr || facts->folder_at(i).kind == EntryKind::folder)) {
                RightPlace below(place, node.folders[i].name.str());
                gather(node.children[i], below);
            }
        }
    }

    void extras_in(LeftFolder& node, const RightFacts& facts, RightPlace& place)
    {
        const Folder* right = place.get();
        if (right == nullptr || !facts.read_from(*right) || search_.bounds->listed.contains(right->identity())) {
            return;
        }
        const std::size_t at = plan_.add_source(MoveSource{&node, {}, facts.folder, facts.mount});
        named_.push_back(false);
        for (const RightExtra& extra : facts.extras) {
            Extra found;
            found.place = at;
            found.name = extra.name;
            found.folder = extra.folder;
            if (!(extra.folder ? folder_extra(*right, found) : file_extra(*right, found))) {
                continue;
            }
            if (extra.folder && !named_[at]) {
                plan_.source(at).names = place.names(); // a folder's match is confirmed from it
                named_[at] = true;
            }
            Slot& slot = extra.folder ? folders_[found.shape.signature()]
                                      : files_[file_key(found.shape.bytes, found.mtime)];
            ++slot.extras;
            slot.extra = extras_.size();
            extras_.push_back(std::move(found));
        }
    }

    bool file_extra(const Folder& right, Extra& extra) const
    {
        const EntryStat there = right.stat(extra.name, false);
        if (there.kind != EntryKind::file || there.size == 0) {
            return false; // an empty file costs nothing to write
        }
        extra.id = there.id;
        extra.shape.file(extra.name, there.size);
        extra.mtime = held_time(there.mtime);
        return true;
    }

    bool folder_extra(const Folder& right, Extra& extra) const
    {
        std::error_code error;
        const Folder folder =
            right.open_child(extra.name, false, FileUtils::join_path(right.path(), extra.name), error);
        if (!folder || folder.mounted_below(right)) {
            return false;
        }
        const std::optional<Shape> shape = right_shape(folder);
        if (!shape || shape->files == 0) {
            return false; // an empty tree costs nothing to make
        }
        extra.id = folder.identity();
        extra.shape = *shape;
        return true;
    }

    // Whether `folder` may be moved as a whole: nothing in it that the run
    // never moves (a link, a pipe, another mount, the versions, a folder of
    // the source) and nothing that could not be read.
    bool movable(const Folder& folder) const
    {
        return search_.versions->left_out_in(&folder).empty() &&
               !search_.bounds->listed.contains(folder.identity());
    }

    // What a file there is, from the listing where it tells (Windows) or asked.
    static EntryStat file_there(const Folder& folder, const FileUtils::NamedEntry& entry)
    {
        if (entry.sized) {
            EntryStat stat;
            stat.kind = EntryKind::file;
            stat.size = entry.size;
            stat.mtime = entry.mtime;
            return stat;
        }
        return folder.stat(entry.name, false);
    }

    static EntryKind kind_there(const Folder& folder, const FileUtils::NamedEntry& entry)
    {
        return entry.kind != EntryKind::missing ? entry.kind : folder.stat(entry.name, false).kind;
    }

    std::optional<Shape> right_shape(const Folder& folder) const
    {
        std::vector<FileUtils::NamedEntry> listing;
        if (stopped() || !movable(folder) || folder.list(listing)) {
            return std::nullopt;
        }
        Shape shape;
        for (const FileUtils::NamedEntry& entry : listing) {
            const EntryKind kind = kind_there(folder, entry);
            if (kind == EntryKind::file) {
                const EntryStat there = file_there(folder, entry);
                if (there.kind != EntryKind::file) {
                    return std::nullopt;
                }
                shape.file(entry.name, there.size);
                continue;
            }
            if (kind != EntryKind::folder) {
                return std::nullopt;
            }
            std::error_code error;
            const Folder below =
                folder.open_child(entry.name, false, FileUtils::join_path(folder.path(), entry.name), error);
            if (!below || below.mounted_below(folder)) {
                return std::nullopt;
            }
            const std::optional<Shape> inside = right_shape(below);
            if (!inside) {
                return std::nullopt;
            }
            shape.folder(entry.name, *inside);
        }
        return shape;
    }

    // The left folders whose right side is known, each new entry told: a
    // left folder facing nothing is new with all it holds.
    template <typename OnFolder, typename OnFile>
    void walk_known(LeftFolder& node, const OnFolder& on_folder, const OnFile& on_file)
    {
        if (!node.listed || stopped()) {
            return;
        }
        const RightFacts* facts = node.right.get();
        if ((facts == nullptr && !node.read_level) || (facts != nullptr && facts->listing_error)) {
            return;
        }
        for (std::size_t i = 0; i < node.folders.size(); ++i) {
            if (!node.children[i].listed) {
                continue;
            }
            // A level folder's subfolders all face folders.
            const EntryStat there = facts != nullptr ? facts->folder_at(i) : EntryStat{};
            if (facts == nullptr || there.kind == EntryKind::folder) {
                walk_known(node.children[i], on_folder, on_file);
            } else if (there.absent()) {
                on_folder(node, i);
            }
        }
        for (std::size_t i = 0; facts != nullptr && i < node.files.size(); ++i) {
            if (node.files[i].kind == EntryKind::file && facts->file_at(i, node.files[i]).absent()) {
                on_file(node, i);
            }
        }
    }

    // A new left folder's shape, every whole folder in it counted against
    // the extras' signatures; none where it is not whole.
    std::optional<Shape> count_folders(LeftFolder& node)
    {
        if (!node.listed || stopped()) {
            return std::nullopt;
        }
        bool whole = node.file_errors.empty();
        Shape shape;
        for (std::size_t i = 0; i < node.folders.size(); ++i) {
            const std::optional<Shape> below = count_folders(node.children[i]);
            if (below) {
                shape.folder(node.folders[i].name.str(), *below);
            }
            whole = whole && below.has_value();
        }
        for (const LeftEntry& file : node.files) {
            whole = whole && file.kind == EntryKind::file;
            shape.file(file.name.str(), file.size);
        }
        if (!whole) {
            return std::nullopt;
        }
        if (const auto slot = folders_.find(shape.signature()); slot != folders_.end() && shape.files > 0) {
            ++slot->second.news;
            hits_.emplace(&node, shape.signature());
        }
        return shape;
    }

    // Everything new inside a new left folder, outermost first: a folder
    // that matches is moved whole, and nothing in it is looked at again.
    void pick_folder(LeftFolder& parent, std::size_t i)
    {
        LeftFolder& node = parent.children[i];
        if (!node.listed || stopped()) {
            return;
        }
        if (const auto hit = hits_.find(&node); hit != hits_.end()) {
            const Slot& slot = folders_[hit->second];
            if (slot.extras == 1 && slot.news == 1 && confirmed(extras_[slot.extra], node)) {
                add(slot.extra, &parent, i);
                return;
            }
        }
        for (std::size_t j = 0; j < node.folders.size(); ++j) {
            pick_folder(node, j);
        }
        for (std::size_t j = 0; j < node.files.size(); ++j) {
            if (node.files[j].kind == EntryKind::file) {
                count_file(node, j);
            }
        }
    }

    void count_file(LeftFolder& parent, std::size_t i)
    {
        const LeftEntry& file = parent.files[i];
        if (const auto slot = files_.find(file_key(file.size, file.mtime)); slot != files_.end()) {
            ++slot->second.news;
            slot->second.to = &parent;
            slot->second.index = i;
        }
    }

    // The extra folder holds, entry by entry, the left folder's tree.
    bool confirmed(const Extra& extra, const LeftFolder& node) const
    {
        const MoveSource& place = plan_.source(extra.place);
        std::error_code error;
        const Folder holder = open_right_at(*search_.right_item, place.names, search_.right_path, error);
        if (!holder || holder.identity() != place.read) {
            return false;
        }
        const Folder folder =
            holder.open_child(extra.name, false, FileUtils::join_path(holder.path(), extra.name), error);
        return folder && !folder.mounted_below(holder) && folder.identity() == extra.id && same_tree(node, folder);
    }

    bool same_tree(const LeftFolder& left, const Folder& right) const
    {
        std::vector<FileUtils::NamedEntry> listing;
        if (stopped() || !movable(right) || right.list(listing) ||
            listing.size() != left.files.size() + left.folders.size()) {
            return false;
        }
        std::unordered_map<std::string_view, const FileUtils::NamedEntry*> named;
        for (const FileUtils::NamedEntry& entry : listing) {
            named.emplace(entry.name, &entry);
        }
        for (const LeftEntry& file : left.files) {
            const auto there = named.find(file.name.str());
            if (there == named.end() || kind_there(right, *there->second) != EntryKind::file ||
                !search_.rule.same_file(file.stat(), file_there(right, *there->second))) {
                return false;
            }
        }
        for (std::size_t i = 0; i < left.folders.size(); ++i) {
            const std::string name = left.folders[i].name.str();
            const auto there = named.find(name);
            if (there == named.end() || kind_there(right, *there->second) != EntryKind::folder) {
                return false;
            }
            std::error_code error;
            const Folder below = right.open_child(name, false, FileUtils::join_path(right.path(), name), error);
            if (!below || below.mounted_below(right) || !same_tree(left.children[i], below)) {
                return false;
            }
        }
        return true;
    }

    void add(std::size_t index, LeftFolder* to, std::size_t at)
    {
        const Extra& extra = extras_[index];
        PlannedMove move;
        move.from = extra.place;
        move.name = extra.name;
        move.folder = extra.folder;
        move.id = extra.id;
        move.bytes = extra.shape.bytes;
        move.files = extra.shape.files;
        move.to = to;
        move.index = at;
        plan_.add(std::move(move));
    }

    const MoveSearch& search_;
    std::vector<bool> named_; // by source: its names found
    std::vector<Extra> extras_;
    std::unordered_map<std::uint64_t, Slot> folders_; // by signature
    std::unordered_map<std::uint64_t, Slot> files_;   // by size and time
    std::unordered_map<const LeftFolder*, std::uint64_t> hits_; // new folders of an extra's signature
    MovePlan plan_;
};

} // namespace

Folder open_right_at(const Folder& item, const std::vector<std::string>& names, const std::string& item_path,
                     std::error_code& error)
{
    Folder folder = item.duplicate(error);
    std::string path = item_path;
    for (const std::string& name : names) {
        if (!folder) {
            return {};
        }
        path = FileUtils::join_path(path, name);
        Folder below = folder.open_child(name, false, path, error);
        if (below && below.mounted_below(folder)) {
            error = FileUtils::make_error_code(FileUtils::RunErrc::mount_point);
            return {};
        }
        folder = std::move(below);
    }
    return folder;
}

MovePlan find_moves(LeftFolder& tree, const MoveSearch& search)
{
    if (search.right_item == nullptr || search.versions == nullptr || search.bounds == nullptr) {
        return {};
    }
    return Matcher(search).run(tree);
}

} // namespace FileSync
