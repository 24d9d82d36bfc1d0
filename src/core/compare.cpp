// SPDX-License-Identifier: Apache-2.0
#include "core/compare.hpp"

#include "core/fs_error.hpp"
#include "core/path_text.hpp"
#include "core/tree_walk.hpp"
#include "core/worker_pool.hpp"

#include <algorithm>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace FileUtils {
namespace {

// The names of a group as a sorted list, ".lock*" files left out when asked:
// order and duplicates play no part in the comparison. Views into the
// listing, which outlives the comparison.
std::vector<std::string_view> name_set(const std::vector<ListedEntry>& entries, bool skip_lock_files)
{
    std::vector<std::string_view> names;
    names.reserve(entries.size());
    for (const ListedEntry& entry : entries) {
        if (!skip_lock_files || !is_lock_file(entry.name)) {
            names.push_back(entry.name);
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// One folder pair, on the pool: the right folder listed, its names against
// the left listing's (the same folder names, the same file names but
// ".lock*" ones), then the files pair by pair in the left's listing order:
// the first pair that does not match decides. The walk lists only the left
// side and hands the rest here, so that two processors share the listings
// as well as the questions. A job holds the two open folders and the names,
// not two full paths per file: jobs wait in the pool's queue while the walk
// goes on.
struct FolderComparison {
    std::shared_ptr<const Folder> left;
    std::shared_ptr<const Folder> right;
    std::vector<ListedEntry> folders; // the left folder's subfolders
    std::vector<ListedEntry> files;   // its files, ".lock*" ones left out, in listing order
    std::string right_left_out;       // a folder name the right's listing leaves out (the start's)
    std::stop_token cancel;

    bool operator()() const
    {
        if (cancel.stop_requested()) {
            return false;
        }
        FolderListing theirs;
        if (list_entries(*right, theirs)) {
            return false; // what cannot be listed proves nothing the same
        }
        if (!right_left_out.empty()) {
            std::erase_if(theirs.folders, [&](const ListedEntry& entry) { return entry.name == right_left_out; });
        }
        if (name_set(folders, false) != name_set(theirs.folders, false) ||
            name_set(files, false) != name_set(theirs.files, true)) {
            return false;
        }
        for (const ListedEntry& file : files) {
            if (cancel.stop_requested()) {
                return false;
            }
            const EntryStat mine = left->stat(file.name, true);
            if (mine.error) {
                throw FsError(mine.error, join_path(left->path(), file.name));
            }
            if (!entries_match(mine, right->stat(file.name, false))) {
                return false;
            }
        }
        return true;
    }
};

// Folders whose checks may wait at once: enough that the walk and the pool
// seldom wait for each other (on two processors eight made both wait a tenth
// of the check's time), few enough that the open folders (two a job) and the
// time to act on an early answer stay small.
const std::size_t most_pending = std::max<std::size_t>(32, 4 * MAX_WORKERS);

// Walks the left tree, each folder listed once, opening each right folder
// facing a left one (never through a link, never into another mount), and
// hands each pair to the pool, taking the answers in the order they were
// handed out. Only a few folders' jobs wait at a time, so a cancel (or a
// difference) is acted on at once even in a tree of 100,000 files. A left
// folder that cannot be listed, or a link on the left that loops back, proves
// nothing the same.
class TreeCheck {
public:
    explicit TreeCheck(std::stop_token cancel, std::string right_left_out = {})
        : cancel_(std::move(cancel)), right_left_out_(std::move(right_left_out))
    {
    }
    TreeCheck(const TreeCheck&) = delete;
    TreeCheck& operator=(const TreeCheck&) = delete;

    // An early answer still waits for every job this check handed out.
    ~TreeCheck()
    {
        for (std::future<bool>& job : pending_) {
            job.wait();
        }
    }

    bool run(const Folder& left, const Folder& right)
    {
        std::error_code error;
        Folder left_copy = left.duplicate(error);
        Folder right_copy = right.duplicate(error);
        if (!left_copy || !right_copy) {
            return false;
        }
        if (!walk(std::make_shared<const Folder>(std::move(left_copy)),
                  std::make_shared<const Folder>(std::move(right_copy)), true)) {
            return false; // every job handed out still runs: the destructor waits for them
        }
        while (!pending_.empty()) {
            if (!take_oldest() || cancel_.stop_requested()) {
                return false;
            }
        }
        return true;
    }

private:
    bool walk(const std::shared_ptr<const Folder>& left, const std::shared_ptr<const Folder>& right, bool start)
    {
        if (cancel_.stop_requested()) {
            return false;
        }
        FolderListing mine;
        if (list_entries(*left, mine)) {
            return false;
        }
        FolderComparison job{left, right, mine.folders, {}, start ? right_left_out_ : std::string(), cancel_};
        job.files.reserve(mine.files.size());
        for (ListedEntry& file : mine.files) {
            if (!is_lock_file(file.name)) {
                job.files.push_back(std::move(file));
            }
        }
        pending_.push_back(shared_pool().submit(std::move(job)));
        if (pending_.size() > most_pending && !take_oldest()) {
            return false;
        }
        above_.push_back(left->identity());
        for (const ListedEntry& entry : mine.folders) {
            std::error_code error;
            Folder left_child = left->open_child(entry.name, entry.link, join_path(left->path(), entry.name), error);
            if (!left_child || std::find(above_.begin(), above_.end(), left_child.identity()) != above_.end()) {
                return false;
            }
            // A link, a file or nothing there is no copy of a folder; nor is
            // another file system mounted on it.
            Folder right_child = right->open_child(entry.name, false, join_path(right->path(), entry.name), error);
            if (!right_child || right_child.mounted_below(*right)) {
                return false;
            }
            if (!walk(std::make_shared<const Folder>(std::move(left_child)),
                      std::make_shared<const Folder>(std::move(right_child)), false)) {
                return false;
            }
        }
        above_.pop_back();
        return true;
    }

    bool take_oldest()
    {
        const bool result = pending_.front().get(); // rethrows a failed question
        pending_.pop_front();
        return result;
    }

    std::stop_token cancel_;
    std::string right_left_out_; // a name the right start's listing leaves out
    std::deque<std::future<bool>> pending_;
    std::vector<Identity> above_; // the left folders above the one walked: a link to one is a loop
};

// What a listing told of an entry, when that is all the rule needs: a
// file with its size, or, on the right (asked about as itself), a kind
// that needs no size. A left link is asked about as what it names, which
// no listing tells.
std::optional<EntryStat> told(const NamedEntry* listed, bool left)
{
    if (listed == nullptr || listed->kind == EntryKind::missing) {
        return std::nullopt;
    }
    if (listed->kind == EntryKind::file) {
        return listed->sized ? std::optional<EntryStat>(EntryStat{EntryKind::file, listed->size, {}, {}})
                             : std::nullopt;
    }
    return left ? std::nullopt : std::optional<EntryStat>(EntryStat{listed->kind, 0, {}, {}});
}

} // namespace

bool is_lock_file(const std::string& name)
{
    return name.rfind(".lock", 0) == 0;
}

bool entries_match(const EntryStat& left, const EntryStat& right)
{
    if (left.kind == EntryKind::file) {
        return right.kind == EntryKind::file && right.size == left.size;
    }
    return left.kind == EntryKind::folder && right.kind == EntryKind::folder;
}

bool compare_files(const std::string& file1, const std::string& file2)
{
    const auto size_of = [](const std::string& path) {
        const EntryStat answer = stat_path(path, true);
        if (answer.kind == EntryKind::missing) {
            throw FsError(answer.error ? answer.error : std::make_error_code(std::errc::no_such_file_or_directory),
                          path);
        }
        return answer.size;
    };
    return size_of(file1) == size_of(file2);
}

bool are_directories_identical(const std::string& dir1, const std::string& dir2, std::stop_token cancel,
                               bool follow_right, const std::string& right_left_out)
{
    std::error_code error;
    const Folder left = Folder::open(dir1, true, error);
    const Folder right = left ? Folder::open(dir2, follow_right, error) : Folder{};
    return left && right && TreeCheck(std::move(cancel), right_left_out).run(left, right);
}

bool items_match(const Folder& left_root, const Folder& right_root, const std::string& name, std::stop_token cancel)
{
    std::string entry = name;
    const bool wants_folder = ends_with_separator(entry);
    while (ends_with_separator(entry) && entry.size() > 1) {
        entry.pop_back();
    }
    EntryStat mine = left_root.stat(entry, true);
    if (mine.error) {
        throw FsError(mine.error, join_path(left_root.path(), name));
    }
    EntryStat theirs = right_root.stat(entry, false);
    if (wants_folder) {
        // "x/" asks for a folder: a file x on either side is not this item.
        if (mine.kind != EntryKind::folder) {
            mine = {};
        }
        if (theirs.kind != EntryKind::folder) {
            theirs = {};
        }
    }
    if (!entries_match(mine, theirs)) {
        return false;
    }
    if (mine.kind != EntryKind::folder) {
        return true;
    }
    std::error_code error;
    const Folder left = left_root.open_child(entry, true, join_path(left_root.path(), name), error);
    const Folder right = left ? right_root.open_child(entry, false, join_path(right_root.path(), name), error)
                              : Folder{};
    return left && right && TreeCheck(std::move(cancel)).run(left, right);
}

bool items_match(const Folder& left_root, const Folder& right_root, const std::string& name,
                 const NamedEntry* left_listed, const NamedEntry* right_listed, std::stop_token cancel)
{
    if (!ends_with_separator(name)) {
        const std::optional<EntryStat> mine = told(left_listed, true);
        const std::optional<EntryStat> theirs = told(right_listed, false);
        if (mine && theirs) {
            return entries_match(*mine, *theirs);
        }
    }
    return items_match(left_root, right_root, name, std::move(cancel));
}

bool items_match(const std::string& left, const std::string& right, std::stop_token cancel, bool follow_right,
                 const std::string& right_left_out)
{
    const EntryStat mine = stat_path(left, true);
    if (mine.error) {
        throw FsError(mine.error, left);
    }
    const EntryStat theirs = stat_path(right, follow_right);
    if (!entries_match(mine, theirs)) {
        return false;
    }
    return mine.kind != EntryKind::folder ||
           are_directories_identical(left, right, std::move(cancel), follow_right, right_left_out);
}

} // namespace FileUtils
