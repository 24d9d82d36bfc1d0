// SPDX-License-Identifier: Apache-2.0
#include "core/compare.hpp"

#include "core/excluded_entries.hpp"
#include "core/fs_error.hpp"
#include "core/path_text.hpp"
#include "core/same_contents.hpp"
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

// A folder pair's answer: the same, or not, and when not for want of an
// answer, what could not be seen.
struct PairAnswer {
    bool same = false;
    Failure unseen;
};

// One folder pair, on the pool: the right folder listed, its names against
// the left listing's (the same folder names, the same file names but
// ".lock*" ones), then the files pair by pair in the left's listing order:
// the first pair that does not match decides. The walk lists only the left
// side and hands the rest here, so that two processors share the listings
// as well as the questions. A job holds the two open folders and the names,
// not two full paths per file: jobs wait in the pool's queue while the walk
// goes on.
// The path below the item of `name` in the folder at `relative`, in a
// buffer kept from name to name: no allocation once it is long enough.
std::string_view relative_path(std::string& buffer, const std::string& relative, const std::string& name)
{
    buffer.assign(relative);
    if (!buffer.empty()) {
        buffer += '/';
    }
    buffer += name;
    return buffer;
}

// Drops the entries of one group that the rule leaves out, adding their
// names to `dropped` when given.
void leave_out(std::vector<ListedEntry>& entries, const SameRule& rule, const std::string& relative, bool folders,
               std::vector<std::string>* dropped = nullptr)
{
    if (rule.excluded == nullptr || rule.excluded->empty()) {
        return;
    }
    std::string buffer;
    std::erase_if(entries, [&](const ListedEntry& entry) {
        const bool out = rule.leaves_out(relative_path(buffer, relative, entry.name), folders);
        if (out && dropped != nullptr) {
            dropped->push_back(entry.name);
        }
        return out;
    });
}

// Drops the right-hand entries the mirror keeps as they are, beyond those
// the patterns name: one under a name the left holds and left out (of
// whatever kind), and a folder the left lacks that holds what the patterns
// name and nothing else.
void leave_kept(FolderListing& theirs, const std::vector<std::string>& left_excluded,
                const std::vector<ListedEntry>& left_folders, const Folder& right, const SameRule& rule,
                const std::string& relative)
{
    if (rule.excluded == nullptr || rule.excluded->empty()) {
        return;
    }
    const auto named = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    if (!left_excluded.empty()) {
        for (std::vector<ListedEntry>* group : {&theirs.folders, &theirs.files}) {
            std::erase_if(*group, [&](const ListedEntry& entry) { return named(left_excluded, entry.name); });
        }
    }
    std::string buffer;
    std::erase_if(theirs.folders, [&](const ListedEntry& entry) {
        const bool left_has = std::any_of(left_folders.begin(), left_folders.end(),
                                          [&](const ListedEntry& mine) { return mine.name == entry.name; });
        return !left_has && !entry.link &&
               only_excluded(right, entry.name, *rule.excluded, std::string(relative_path(buffer, relative, entry.name)));
    });
}

struct FolderComparison {
    std::shared_ptr<const Folder> left;
    std::shared_ptr<const Folder> right;
    std::vector<ListedEntry> folders; // the left folder's subfolders
    std::vector<ListedEntry> files;   // its files, ".lock*" ones left out, in listing order
    std::string right_left_out;       // a folder name the right's listing leaves out (the start's)
    std::stop_token cancel;
    SameRule rule;
    std::string relative; // the folder's path below the item ("" for the item)
    std::vector<std::string> left_excluded; // the left folder's names the patterns left out

    // Never throws: a job's failure comes back as its answer, never across
    // the pool's thread.
    PairAnswer operator()() const noexcept
    {
        try {
            return compare();
        } catch (...) {
            return {}; // out of memory: nothing proven the same
        }
    }

    PairAnswer compare() const
    {
        if (cancel.stop_requested()) {
            return {};
        }
        FolderListing theirs;
        if (const std::error_code error = list_entries(*right, theirs)) {
            return {false, failure_at(right->path(), error)}; // what cannot be listed proves nothing the same
        }
        if (!right_left_out.empty()) {
            std::erase_if(theirs.folders, [&](const ListedEntry& entry) { return entry.name == right_left_out; });
        }
        leave_out(theirs.folders, rule, relative, true);
        leave_out(theirs.files, rule, relative, false);
        leave_kept(theirs, left_excluded, folders, *right, rule, relative);
        if (name_set(folders, false) != name_set(theirs.folders, false) ||
            name_set(files, false) != name_set(theirs.files, true)) {
            return {};
        }
        for (const ListedEntry& file : files) {
            if (cancel.stop_requested()) {
                return {};
            }
            const EntryStat mine = left->stat(file.name, true);
            if (mine.error) {
                return {false, failure_at(join_path(left->path(), file.name), mine.error)};
            }
            const EntryStat theirs_stat = right->stat(file.name, false);
            if (theirs_stat.error) {
                return {false, failure_at(join_path(right->path(), file.name), theirs_stat.error)};
            }
            if (!rule.same_entry(mine, theirs_stat)) {
                return {};
            }
            if (rule.reads_contents()) {
                PairAnswer answer;
                if (!same_contents(*left, file.name, *right, file.name, cancel, answer.unseen, rule.contents_read)) {
                    return answer;
                }
            }
        }
        return {true, {}};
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
    TreeCheck(std::stop_token cancel, std::string right_left_out, const SameRule& rule)
        : cancel_(std::move(cancel)), right_left_out_(std::move(right_left_out)), rule_(rule)
    {
    }
    TreeCheck(const TreeCheck&) = delete;
    TreeCheck& operator=(const TreeCheck&) = delete;

    // An early answer still waits for every job this check handed out.
    ~TreeCheck()
    {
        for (std::future<PairAnswer>& job : pending_) {
            if (job.valid()) {
                job.wait();
            }
        }
    }

    // What could not be seen, when that made the trees differ.
    const Failure& unseen() const { return unseen_; }

    bool run(const Folder& left, const Folder& right)
    {
        std::error_code error;
        Folder left_copy = left.duplicate(error);
        if (!left_copy) {
            return fail(left.path(), error);
        }
        Folder right_copy = right.duplicate(error);
        if (!right_copy) {
            return fail(right.path(), error);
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
    bool walk(const std::shared_ptr<const Folder>& left, const std::shared_ptr<const Folder>& right, bool start,
              const std::string& relative = {})
    {
        if (cancel_.stop_requested()) {
            return false;
        }
        FolderListing mine;
        if (const std::error_code error = list_entries(*left, mine)) {
            return fail(left->path(), error);
        }
        std::vector<std::string> left_excluded;
        leave_out(mine.folders, rule_, relative, true, &left_excluded);
        leave_out(mine.files, rule_, relative, false, &left_excluded);
        FolderComparison job{left,    right, mine.folders, {}, start ? right_left_out_ : std::string(),
                             cancel_, rule_, relative, std::move(left_excluded)};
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
            if (!left_child) {
                return fail(join_path(left->path(), entry.name), error);
            }
            if (std::find(above_.begin(), above_.end(), left_child.identity()) != above_.end()) {
                return false;
            }
            // A link, a file or nothing there is no copy of a folder; nor is
            // another file system mounted on it. A folder there that cannot
            // be opened is one not seen.
            Folder right_child = right->open_child(entry.name, false, join_path(right->path(), entry.name), error);
            if (!right_child) {
                const EntryStat there = right->stat(entry.name, false);
                if (there.kind == EntryKind::folder || there.error) {
                    return fail(join_path(right->path(), entry.name), error);
                }
                return false;
            }
            if (right_child.mounted_below(*right)) {
                return false;
            }
            if (!walk(std::make_shared<const Folder>(std::move(left_child)),
                      std::make_shared<const Folder>(std::move(right_child)), false,
                      relative.empty() ? entry.name : relative + "/" + entry.name)) {
                return false;
            }
        }
        above_.pop_back();
        return true;
    }

    bool take_oldest()
    {
        std::future<PairAnswer> job = std::move(pending_.front());
        pending_.pop_front();
        PairAnswer answer;
        try {
            answer = job.get();
        } catch (const std::exception&) {
            answer = {}; // a job the pool could not run proves nothing the same
        }
        if (!answer.same && answer.unseen && !unseen_) {
            unseen_ = std::move(answer.unseen);
        }
        return answer.same;
    }

    bool fail(const std::string& path, const std::error_code& error)
    {
        if (!unseen_) {
            unseen_ = failure_at(path, error);
        }
        return false;
    }

    std::stop_token cancel_;
    std::string right_left_out_; // a name the right start's listing leaves out
    SameRule rule_;
    std::deque<std::future<PairAnswer>> pending_;
    Failure unseen_;
    std::vector<Identity> above_; // the left folders above the one walked: a link to one is a loop
};

// What a listing told of an entry, when that is all the rule needs: a
// file with its size and time, or, on the right (asked about as itself), a kind
// that needs no size. A left link is asked about as what it names, which
// no listing tells.
std::optional<EntryStat> told(const NamedEntry* listed, bool left)
{
    if (listed == nullptr || listed->kind == EntryKind::missing) {
        return std::nullopt;
    }
    if (listed->kind == EntryKind::file) {
        if (!listed->sized) {
            return std::nullopt;
        }
        EntryStat answer;
        answer.kind = EntryKind::file;
        answer.size = listed->size;
        answer.mtime = listed->mtime;
        return answer;
    }
    if (left) {
        return std::nullopt;
    }
    EntryStat answer;
    answer.kind = listed->kind;
    return answer;
}

} // namespace

bool is_lock_file(const std::string& name)
{
    return name.rfind(".lock", 0) == 0;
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

namespace {

// The check by contents of two files of one size, telling `unseen` what
// could not be read.
bool bytes_match(const Folder& left, const std::string& left_name, const Folder& right,
                 const std::string& right_name, const std::stop_token& cancel, Failure* unseen, const SameRule& rule,
                 bool follow_right = false)
{
    Failure failure;
    const bool same =
        same_contents(left, left_name, right, right_name, cancel, failure, rule.contents_read, follow_right);
    if (!same && failure && unseen != nullptr) {
        *unseen = std::move(failure);
    }
    return same;
}

// The same for two files named by their paths: each read through the
// folder that holds it (`follow_right`: a link at `right` is the file it
// names, a root the user named).
bool file_bytes_match(const std::string& left, const std::string& right, bool follow_right, std::stop_token cancel,
                      Failure* unseen, const SameRule& rule)
{
    const ParentAndName left_at = parent_and_name(left);
    const ParentAndName right_at = parent_and_name(right);
    std::error_code error;
    const Folder left_folder = Folder::open(left_at.parent, true, error);
    if (!left_folder) {
        if (unseen != nullptr) {
            *unseen = failure_at(left, error);
        }
        return false;
    }
    const Folder right_folder = Folder::open(right_at.parent, true, error);
    if (!right_folder) {
        if (unseen != nullptr) {
            *unseen = failure_at(right, error);
        }
        return false;
    }
    return bytes_match(left_folder, left_at.name, right_folder, right_at.name, cancel, unseen, rule, follow_right);
}

// The tree check of two folders held open, telling `unseen` what kept it
// from seeing the whole of them.
bool trees_match(const Folder& left, const Folder& right, std::stop_token cancel, const std::string& right_left_out,
                 Failure* unseen, const SameRule& rule)
{
    TreeCheck check(std::move(cancel), right_left_out, rule);
    const bool same = check.run(left, right);
    if (unseen != nullptr && !same) {
        *unseen = check.unseen();
    }
    return same;
}

} // namespace

bool are_directories_identical(const std::string& dir1, const std::string& dir2, std::stop_token cancel,
                               bool follow_right, const std::string& right_left_out, Failure* unseen,
                               const SameRule& rule)
{
    std::error_code error;
    const Folder left = Folder::open(dir1, true, error);
    if (!left) {
        if (unseen != nullptr) {
            *unseen = failure_at(dir1, error);
        }
        return false;
    }
    const Folder right = Folder::open(dir2, follow_right, error);
    if (!right) {
        if (unseen != nullptr && error != std::errc::no_such_file_or_directory &&
            error != std::errc::not_a_directory && error != std::errc::too_many_symbolic_link_levels) {
            *unseen = failure_at(dir2, error);
        }
        return false;
    }
    return trees_match(left, right, std::move(cancel), right_left_out, unseen, rule);
}

bool items_match(const Folder& left_root, const Folder& right_root, const std::string& name, std::stop_token cancel,
                 Failure* unseen, const SameRule& rule)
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
    if (!rule.same_entry(mine, theirs)) {
        return false;
    }
    if (mine.kind != EntryKind::folder) {
        return !rule.reads_contents() || bytes_match(left_root, entry, right_root, entry, cancel, unseen, rule);
    }
    std::error_code error;
    const Folder left = left_root.open_child(entry, true, join_path(left_root.path(), name), error);
    if (!left) {
        if (unseen != nullptr) {
            *unseen = failure_at(join_path(left_root.path(), name), error);
        }
        return false;
    }
    const Folder right = right_root.open_child(entry, false, join_path(right_root.path(), name), error);
    if (!right) {
        if (unseen != nullptr) {
            *unseen = failure_at(join_path(right_root.path(), name), error);
        }
        return false;
    }
    return trees_match(left, right, std::move(cancel), {}, unseen, rule);
}

bool items_match(const Folder& left_root, const Folder& right_root, const std::string& name,
                 const NamedEntry* left_listed, const NamedEntry* right_listed, std::stop_token cancel,
                 Failure* unseen, const SameRule& rule)
{
    if (!ends_with_separator(name)) {
        const std::optional<EntryStat> mine = told(left_listed, true);
        const std::optional<EntryStat> theirs = told(right_listed, false);
        if (mine && theirs && !rule.reads_contents()) {
            return rule.same_entry(*mine, *theirs);
        }
    }
    return items_match(left_root, right_root, name, std::move(cancel), unseen, rule);
}

bool items_match(const std::string& left, const std::string& right, std::stop_token cancel, bool follow_right,
                 const std::string& right_left_out, Failure* unseen, const SameRule& rule)
{
    const EntryStat mine = stat_path(left, true);
    if (mine.error) {
        throw FsError(mine.error, left);
    }
    const EntryStat theirs = stat_path(right, follow_right);
    if (!rule.same_entry(mine, theirs)) {
        return false;
    }
    if (mine.kind == EntryKind::file && rule.reads_contents()) {
        return file_bytes_match(left, right, follow_right, std::move(cancel), unseen, rule);
    }
    return mine.kind != EntryKind::folder ||
           are_directories_identical(left, right, std::move(cancel), follow_right, right_left_out, unseen, rule);
}

} // namespace FileUtils
