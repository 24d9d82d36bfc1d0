// SPDX-License-Identifier: Apache-2.0
#include "engine/count_ahead.hpp"

#include "core/path_text.hpp"
#include "core/tree_walk.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <system_error>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace FileSync {
namespace {

using FileUtils::EntryKind;
using FileUtils::EntryStat;
using FileUtils::Folder;
using FileUtils::FolderListing;
using FileUtils::ListedEntry;
using FileUtils::ReadEntry;
using FileUtils::ReadFolder;
using FileUtils::TreeReader;

void sort_listed(std::vector<ListedEntry>& entries)
{
    std::sort(entries.begin(), entries.end(),
              [](const ListedEntry& a, const ListedEntry& b) { return a.name < b.name; });
}

EntryStat answer_of(const ReadEntry& entry)
{
    EntryStat info;
    info.kind = entry.kind;
    info.size = entry.size;
    info.mtime = entry.mtime;
    return info;
}

// The reader's key of a folder ('\0' between names) as the patterns see
// its path below the item ('/' between names).
std::string pattern_path_of(const std::string& key)
{
    std::string path = key;
    std::replace(path.begin(), path.end(), '\0', '/');
    return path;
}

// A right-hand name as the left walk meets it.
struct RightName {
    const ReadEntry* entry;
    bool folder; // among the folders (a link to one included)
    bool matched = false; // a left entry has the name
};

// The left walk, in the reader's order (subfolders by name, bytewise),
// taking the reader's folders as it goes: a folder before the current left
// one is either counted, when it lies in a part of the right the left does
// not have, or passed; an equal one is the counterpart. What the right holds
// beyond the left goes to `extras`, added once the left walk is over, so the
// summary's refreshes follow the left entries alone.
class AheadCount {
public:
    AheadCount(Counter& counter, TreeReader& reader, const std::string& right_path)
        : counter_(counter), extras_(counter), reader_(reader), right_path_(right_path)
    {
        extras_.result = {};
    }

    const CountResult& extras() const { return extras_.result; }

    // The reader's folder of this key, when it comes next; the ones before
    // it are taken on the way.
    std::optional<ReadFolder> counterpart(const std::string& key)
    {
        while (ReadFolder* next = reader_.peek()) {
            if (next->key < key) {
                take_next();
                continue;
            }
            if (next->key == key) {
                ReadFolder folder = reader_.take();
                note_unseen(folder);
                in_one_sided(folder.key);
                return folder;
            }
            break;
        }
        return std::nullopt;
    }

    // False when a newer count took over.
    bool walk(const Folder& left, const std::string& key, const ReadFolder* right)
    {
        FolderListing mine;
        if (const std::error_code error = FileUtils::list_entries(left, mine)) {
            counter_.unseen(FileUtils::failure_at(left.path(), error));
            // Below a left folder that cannot be listed, everything on the right is one-sided.
            if (!key.empty() && right != nullptr) {
                count_below(*right);
            }
            return true;
        }
        if (right != nullptr && !right->listed) {
            right = nullptr;
        }
        const std::string below = excludes() ? pattern_path_of(key) : std::string();
        std::vector<std::string> left_excluded; // what stands under these names on the right is kept
        FileUtils::leave_out(mine, counter_.rule().excluded, below, &left_excluded);
        const auto kept = [&](const std::string& name) {
            return !left_excluded.empty() &&
                   std::find(left_excluded.begin(), left_excluded.end(), name) != left_excluded.end();
        };
        sort_listed(mine.folders);
        sort_listed(mine.files);
        RightNames theirs;
        if (right != nullptr) {
            theirs.reserve(right->folders.size() + right->files.size());
            for (const ReadEntry& entry : right->folders) {
                if (!left_out(below, entry.name, true) && !kept(entry.name)) {
                    theirs.emplace(entry.name, RightName{&entry, true});
                }
            }
            for (const ReadEntry& entry : right->files) {
                if (!left_out(below, entry.name, false) && !kept(entry.name)) {
                    theirs.emplace(entry.name, RightName{&entry, false});
                }
            }
        }
        const auto count_entry = [&](const ListedEntry& entry, bool is_folder) {
            const auto found = theirs.find(entry.name);
            const ReadEntry* other = nullptr;
            if (found != theirs.end()) {
                found->second.matched = true;
                other = found->second.entry;
            }
            if (other != nullptr && is_folder) {
                if (!other->link || other->kind != EntryKind::missing) {
                    ++counter_.result.match_correct;
                } else {
                    counter_.count_absent(left, entry.name, true);
                }
            } else if (other != nullptr) {
                const EntryStat left_info = left.stat(entry.name, true);
                if (other->kind != EntryKind::missing && left_info.kind != EntryKind::missing) {
                    counter_.count_present(left_info, answer_of(*other));
                } else {
                    counter_.count_absent(left_info);
                }
            } else {
                counter_.count_absent(left, entry.name, is_folder);
            }
            if (counter_.superseded()) {
                return false;
            }
            counter_.update_stats();
            return true;
        };
        for (const ListedEntry& entry : mine.folders) {
            if (!count_entry(entry, true)) {
                return false;
            }
        }
        for (const ListedEntry& entry : mine.files) {
            if (!count_entry(entry, false)) {
                return false;
            }
        }
        if (right != nullptr) {
            count_right_extras(theirs, key);
        }
        return walk_below(left, mine, key, theirs);
    }

    // Takes the reader's folders as far as the last one to count.
    void finish()
    {
        while ((counting_ || !one_sided_.empty()) && !counter_.superseded() && reader_.peek() != nullptr) {
            take_next();
        }
    }

private:
    using RightNames = std::unordered_map<std::string_view, RightName>;

    // The right folder's own extras: a right-only folder counts with
    // everything below it, as the reader brings it.
    void count_right_extras(const RightNames& theirs, const std::string& key)
    {
        for (const auto& [name, right] : theirs) {
            if (right.matched) {
                continue;
            }
            if (!right.folder) {
                extras_.count_absent(answer_of(*right.entry));
                continue;
            }
            ++extras_.result.non_match;
            if (!right.entry->link) {
                one_sided_.insert(FileUtils::child_key(key, right.entry->name));
            }
        }
    }

    // Links on the left are followed, as the mirror copies them; one that
    // leads back to a folder above is not.
    bool walk_below(const Folder& left, const FolderListing& mine, const std::string& key, const RightNames& theirs)
    {
        above_.push_back(left.identity());
        for (const ListedEntry& entry : mine.folders) {
            const std::string below = FileUtils::child_key(key, entry.name);
            const auto found = theirs.find(entry.name);
            const bool right_has = found != theirs.end() && found->second.folder && !found->second.entry->link;
            std::error_code error;
            const Folder left_child =
                left.open_child(entry.name, entry.link, FileUtils::join_path(left.path(), entry.name), error);
            if (!left_child && error != std::errc::no_such_file_or_directory) {
                counter_.unseen(FileUtils::failure_at(FileUtils::join_path(left.path(), entry.name), error));
            }
            if (!left_child || std::find(above_.begin(), above_.end(), left_child.identity()) != above_.end()) {
                if (!left_child && right_has) {
                    const std::optional<ReadFolder> right_child = counterpart(below);
                    if (right_child && !right_child->mounted) {
                        count_below(*right_child);
                    }
                }
                continue;
            }
            std::optional<ReadFolder> right_child;
            if (right_has) {
                right_child = counterpart(below);
                if (right_child && right_child->mounted) {
                    right_child.reset(); // another mount is no counterpart
                }
            }
            if (!walk(left_child, below, right_child ? &*right_child : nullptr)) {
                return false;
            }
        }
        above_.pop_back();
        return true;
    }

    void take_next()
    {
        ReadFolder folder = reader_.take();
        note_unseen(folder);
        if (in_one_sided(folder.key) && !skipped(folder.key)) {
            count_contents(folder);
        }
    }

    bool excludes() const
    {
        const FileUtils::ExcludePatterns* excluded = counter_.rule().excluded;
        return excluded != nullptr && !excluded->empty();
    }

    // Whether the user leaves out the entry `name` of the folder at `below`.
    bool left_out(const std::string& below, const std::string& name, bool folder) const
    {
        return excludes() && counter_.rule().leaves_out(FileUtils::entry_path(below, name), folder);
    }

    // Whether the folder of this key lies in a part of a one-sided folder
    // that the user leaves out.
    bool skipped(const std::string& key) const
    {
        if (skipped_.empty()) {
            return false;
        }
        for (std::string_view at = key;;) {
            if (skipped_.contains(std::string(at))) {
                return true;
            }
            const std::size_t cut = at.rfind('\0');
            if (cut == std::string_view::npos) {
                return false;
            }
            at = at.substr(0, cut);
        }
    }

    // Whether the folder of this key lies in a one-sided part of the right;
    // the keys come in increasing order.
    bool in_one_sided(const std::string& key)
    {
        if (counting_ && FileUtils::key_below(key, counted_)) {
            return true;
        }
        counting_ = false;
        while (!one_sided_.empty() && *one_sided_.begin() < key) {
            one_sided_.erase(one_sided_.begin()); // it could not be opened: nothing below it
        }
        if (!one_sided_.empty() && *one_sided_.begin() == key) {
            one_sided_.erase(one_sided_.begin());
            counted_ = key;
            counting_ = true;
            root_counted_ = true;
            return true;
        }
        return false;
    }

    // A folder's entries, one-sided; another mount's are read here, as the
    // reader does not enter it.
    void count_contents(const ReadFolder& folder)
    {
        const std::string below = excludes() ? pattern_path_of(folder.key) : std::string();
        if (folder.mounted) {
            if (count_right_only(extras_, folder.folder, {}, below)) {
                kept_with(folder.key);
            }
            return;
        }
        bool holds_excluded = false;
        for (const ReadEntry& entry : folder.folders) {
            if (left_out(below, entry.name, true)) {
                skipped_.insert(FileUtils::child_key(folder.key, entry.name)); // nor anything below it
                holds_excluded = true;
            } else {
                ++extras_.result.non_match;
            }
        }
        for (const ReadEntry& entry : folder.files) {
            if (!left_out(below, entry.name, false)) {
                extras_.count_absent(answer_of(entry));
            } else {
                holds_excluded = true;
            }
        }
        if (holds_excluded) {
            kept_with(folder.key);
        }
    }

    // The one-sided folder of this key holds what the user leaves out: the
    // mirror keeps it, and every one-sided folder above it, so none of them
    // is a difference. They were counted as one when met (all but the root
    // of a part counted below a left folder not listed): taken back once.
    void kept_with(std::string key)
    {
        for (;;) {
            const bool root = key == counted_;
            if ((!root || root_counted_) && kept_.insert(key).second) {
                --extras_.result.non_match;
            }
            const std::size_t cut = key.rfind('\0');
            if (root || cut == std::string::npos) {
                return;
            }
            key.resize(cut);
        }
    }

    // Everything below a folder already taken, itself not included.
    void count_below(const ReadFolder& folder)
    {
        counted_ = folder.key;
        counting_ = true;
        root_counted_ = false;
        count_contents(folder);
    }

    // A right folder the reader could not open or list is told by its path.
    void note_unseen(const ReadFolder& folder)
    {
        if (!folder.error) {
            return;
        }
        std::string path = right_path_;
        for (std::size_t start = 0; start <= folder.key.size() && !folder.key.empty();) {
            const std::size_t end = std::min(folder.key.find('\0', start), folder.key.size());
            path = FileUtils::join_path(path, folder.key.substr(start, end - start));
            start = end + 1;
        }
        counter_.unseen(FileUtils::failure_at(path, folder.error));
    }

    Counter& counter_;
    Counter extras_;
    TreeReader& reader_;
    const std::string& right_path_; // the right folder the reader reads
    std::set<std::string> one_sided_; // right-only folders still to come, counted with all below them
    std::string counted_;             // the one-sided folder being counted, when `counting_`
    bool counting_ = false;
    bool root_counted_ = false;       // `counted_` itself was counted as a difference
    std::set<std::string> kept_;      // one-sided folders taken back as kept with what the user leaves out
    std::vector<FileUtils::Identity> above_; // the left folders above: a link to one is a loop
    std::set<std::string> skipped_; // folders inside one-sided ones that the user leaves out
};

} // namespace

std::optional<bool> count_tree_ahead(Counter& counter, const Folder& left, const Folder& right,
                                     FileUtils::TreeReaderOptions reading, std::stop_token stop)
{
    TreeReader reader(right, std::move(reading), std::move(stop));
    if (!reader.started()) {
        return std::nullopt;
    }
    AheadCount count(counter, reader, right.path());
    const std::optional<ReadFolder> right_root = count.counterpart("");
    if (!count.walk(left, "", right_root ? &*right_root : nullptr)) {
        return false;
    }
    count.finish();
    reader.stop();
    counter.add(count.extras());
    return true;
}

} // namespace FileSync
