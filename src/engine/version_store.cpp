// SPDX-License-Identifier: Apache-2.0
#include "engine/version_store.hpp"

#include "core/fs_error.hpp"
#include "core/path_text.hpp"

#include <array>
#include <charconv>
#include <ctime>
#include <mutex>

namespace FileSync {
namespace {

using FileUtils::EntryKind;
using FileUtils::Folder;

// std::localtime and std::mktime share one buffer and the zone's state.
std::mutex& time_lock()
{
    // One lock for both directions: a conversion in `run_folder_time` must not run while
    // `run_folder_name` reads the shared buffer.
    static std::mutex lock;
    return lock;
}

bool digits(std::string_view text, int& value)
{
    // The whole text must be a number: "12a" stops at the "a" and fails, and an empty text fails
    // too.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Another file system mounted somewhere below an entry to move: the rename
// would carry it along, so the whole entry stays.
struct Held {
    // Empty when nothing stands in the way; callers test this field.
    std::string path;
    std::string why;
};

// Walks the tree depth first, changes nothing and stops at the first obstacle. Only what lies
// below `folder` is checked; the caller checks `folder` itself. A folder that cannot be listed or
// opened counts as an obstacle, because a mount could be hidden in it.
Held held_below(const Folder& folder, const RemovalGuard& protect)
{
    std::vector<FileUtils::NamedEntry> entries;
    if (const std::error_code error = folder.list(entries)) {
        return {folder.path(), FileUtils::describe(error, folder.path())};
    }
    for (const FileUtils::NamedEntry& entry : entries) {
        EntryKind kind = entry.kind;
        if (kind == EntryKind::missing) {
            kind = folder.stat(entry.name, false).kind;
        }
        if (kind != EntryKind::folder) {
            continue;
        }
        const std::string path = FileUtils::join_path(folder.path(), entry.name);
        std::error_code error;
        const Folder child = folder.open_child(entry.name, false, path, error);
        if (!child) {
            if (folder.stat(entry.name, false).kind == EntryKind::folder) {
                return {path, FileUtils::describe(error, path)};
            }
            continue; // a link or gone by now: it moves as itself
        }
        if (child.mounted_below(folder)) {
            return {path, FileUtils::describe(FileUtils::RunErrc::mount_point, path)};
        }
        if (protect && protect(child)) {
            return {path, FileUtils::describe(FileUtils::RunErrc::source_folder, path)};
        }
        if (Held held = held_below(child, protect); !held.path.empty()) {
            return held;
        }
    }
    return {};
}

const char* const other_drive_text = "The versions folder is not on the copy's drive here: it is left where it is";

} // namespace

std::string run_folder_name(std::chrono::system_clock::time_point start)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(start);
    std::tm local{};
    {
        const std::lock_guard<std::mutex> guard(time_lock());
        // Copied out while the lock is held, as the next call overwrites the buffer.
        local = *std::localtime(&seconds);
    }
    std::array<char, 32> text{};
    // "2026-12-15 143005" takes 17 characters, and the returned length leaves out the closing
    // null.
    const std::size_t length = std::strftime(text.data(), text.size(), "%Y-%m-%d %H%M%S", &local);
    return std::string(text.data(), length);
}

std::optional<std::chrono::system_clock::time_point> run_folder_time(std::string_view name)
{
    // "YYYY-MM-DD HHMMSS", then perhaps " n".
    if (name.size() < 17 || name[4] != '-' || name[7] != '-' || name[10] != ' ') {
        return std::nullopt;
    }
    std::tm local{};
    int second_run = 0;
    // "2026-12-15 143005 2" gives 2026, 12, 15, 14, 30 and 05 from the fixed places, then 2 from
    // place 18 on. That last number is read only to refuse other endings; a space with nothing
    // after it is refused as well.
    if (!digits(name.substr(0, 4), local.tm_year) || !digits(name.substr(5, 2), local.tm_mon) ||
        !digits(name.substr(8, 2), local.tm_mday) || !digits(name.substr(11, 2), local.tm_hour) ||
        !digits(name.substr(13, 2), local.tm_min) || !digits(name.substr(15, 2), local.tm_sec) ||
        (name.size() > 17 && (name[17] != ' ' || !digits(name.substr(18), second_run)))) {
        return std::nullopt;
    }
    // std::tm counts years from 1900 and months from 0, so 2026 becomes 126 and December becomes
    // 11.
    local.tm_year -= 1900;
    local.tm_mon -= 1;
    // Lets mktime work out whether summer time applied on that date; a fixed 0 could shift the
    // result by an hour.
    local.tm_isdst = -1;
    std::time_t seconds = -1;
    {
        const std::lock_guard<std::mutex> guard(time_lock());
        seconds = std::mktime(&local);
    }
    if (seconds == -1) {
        return std::nullopt;
    }
    return std::chrono::system_clock::from_time_t(seconds);
}

// Only a reference to `options` is kept, so the options must outlive the store. Nothing on disk is
// looked at before `open`.
VersionStore::VersionStore(const VersionsOptions& options, std::chrono::system_clock::time_point start)
    : options_(options), start_(start)
{
}

// Creates nothing: when the versions folder is missing, `store_` stays empty and `open_store`
// makes it at the first move. Call this before the other methods, which work from `holder_` and
// `name_`.
std::string VersionStore::open(const Folder& copy)
{
    const std::string& folder = options_.folder;
    const FileUtils::ParentAndName at = FileUtils::parent_and_name(folder);
    if (at.name.empty() || at.name == "." || at.name == "..") {
        return "The versions folder " + folder + " must be named by its own name, not as a root or \".\"";
    }
    name_ = at.name;
    std::error_code error;
    holder_ = Folder::open(at.parent, true, error);
    if (!holder_) {
        return "The versions folder " + folder + " cannot be reached: " + FileUtils::describe(error, at.parent);
    }
    const FileUtils::EntryStat there = holder_.stat(name_, false);
    // Missing without an error is fine, the folder is simply not there yet. Missing with an error
    // means its state is unknown, so the run must not count on it.
    if (there.kind == EntryKind::missing && there.error) {
        return "The versions folder " + folder + " cannot be reached: " + FileUtils::describe(there.error, folder);
    }
    if (there.kind == EntryKind::link) {
        return "The versions folder " + folder + " is a link: nothing is ever moved through a link";
    }
    if (there.kind != EntryKind::missing && there.kind != EntryKind::folder) {
        return "The versions folder " + folder + " is not a folder";
    }
    // An existing versions folder may itself be a mount point, so it is the one compared. A
    // missing one will be made in its holder, which then stands in for it.
    const Folder* checked = &holder_;
    if (there.kind == EntryKind::folder) {
        store_ = holder_.open_child(name_, false, folder, error);
        if (!store_) {
            return "The versions folder " + folder + " cannot be opened: " + FileUtils::describe(error, folder);
        }
        identity_ = store_.identity();
        checked = &store_;
    }
    // A rename cannot cross from one mount to another, so this is refused before the first move
    // instead of failing at each one.
    if (!checked->same_mount(copy)) {
        return "The versions folder " + folder + " is not on the same drive as the copy " + copy.path() +
               ": versions are moved there, never copied";
    }
    return {};
}

void VersionStore::remove_old_runs(std::chrono::system_clock::time_point now, const RemovalReport& report)
{
    // The versions folder was not there at `open`, so there are no old runs.
    if (!store_) {
        return;
    }
    std::vector<FileUtils::NamedEntry> entries;
    if (const std::error_code error = store_.list(entries)) {
        report(FileUtils::failure_at(options_.folder, error));
        return;
    }
    // With 30 days to keep, the limit lies 720 hours before `now`. Age comes from the folder's
    // name, not from its file times, and a run exactly at the limit stays.
    const auto oldest_kept = now - std::chrono::hours(24) * options_.keep_days;
    for (const FileUtils::NamedEntry& entry : entries) {
        const std::optional<std::chrono::system_clock::time_point> time = run_folder_time(entry.name);
        // This run's own folder stays whatever `now` says.
        if (!time || *time >= oldest_kept || entry.name == run_name_) {
            continue;
        }
        if (store_.stat(entry.name, false).kind != EntryKind::folder) {
            continue; // only run folders go, never a link or a file of that name
        }
        // No StorageRelease is passed, so the blocks are freed during the deletion itself. A run
        // that cannot be deleted is reported and the loop goes on to the next.
        remove_right_entry(store_, entry.name, true, FileUtils::join_path(options_.folder, entry.name), nullptr,
                           report);
    }
}

std::string VersionStore::move(const Folder& parent, const std::string& name, bool folder,
                               const std::vector<std::string>& relative, const RemovalGuard& protect)
{
    const std::string display = FileUtils::join_path(parent.path(), name);
    // A rename takes the whole tree at once and cannot leave a part behind, so everything in the
    // folder is checked first. The handle opened for this is closed again before the move.
    if (folder) {
        std::error_code error;
        const Folder entry = parent.open_child(name, false, display, error);
        if (entry) {
            if (entry.mounted_below(parent)) {
                return FileUtils::describe(FileUtils::RunErrc::mount_point, display);
            }
            if (protect && protect(entry)) {
                return FileUtils::describe(FileUtils::RunErrc::source_folder, display);
            }
            if (const Held held = held_below(entry, protect); !held.path.empty()) {
                return held.why + " (" + held.path + "): the whole folder is left as it is";
            }
        } else if (parent.stat(name, false).kind == EntryKind::folder) {
            return FileUtils::describe(error, display);
        } // else a link or a file by now: it moves as itself
    }
    std::string problem;
    // `relative` must hold at least one name. {"a", "b", "c.txt"} gives the folders a and b, and
    // c.txt becomes the entry's name in b.
    const std::vector<std::string> folders(relative.begin(), relative.end() - 1);
    // Points into this object and holds only until the next call of `folder_for`.
    const Folder* into = folder_for(parent, folders, problem);
    if (into == nullptr) {
        return problem;
    }
    if (const std::error_code error = parent.move_to(name, *into, relative.back())) {
        return FileUtils::describe(error, display, FileUtils::join_path(into->path(), relative.back()));
    }
    return {};
}

bool VersionStore::open_store(bool create, std::string& problem)
{
    if (store_) {
        return true;
    }
    if (create) {
        // A folder that is already there is as good as a new one. Should the name belong to
        // something else, the opening below fails and tells why.
        if (const std::error_code error = holder_.make_folder(name_); error && error != std::errc::file_exists) {
            problem = FileUtils::describe(error, options_.folder);
            return false;
        }
    }
    std::error_code error;
    store_ = holder_.open_child(name_, false, options_.folder, error);
    if (!store_) {
        problem = FileUtils::describe(error, options_.folder);
        return false;
    }
    // A folder made only now had no identity at `open`, so `identity()` changes here.
    identity_ = store_.identity();
    return true;
}

// Called for every move, but only the first one makes the folder, so a run that moves nothing
// leaves no empty folder behind.
bool VersionStore::open_run(std::string& problem)
{
    if (run_) {
        return true;
    }
    if (!open_store(true, problem)) {
        return false;
    }
    // A second run in the same second gets a name of its own.
    const std::string base = run_folder_name(start_);
    std::error_code error;
    // Tries the plain name, then " 2" up to " 100". Making the folder is itself the test whether a
    // name is taken, so two runs starting together cannot end up sharing one.
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::string name = attempt == 1 ? base : base + " " + std::to_string(attempt);
        error = store_.make_folder(name);
        if (error == std::errc::file_exists) {
            continue;
        }
        if (!error) {
            run_ = store_.open_child(name, false, FileUtils::join_path(options_.folder, name), error);
            if (run_) {
                run_name_ = name;
                return true;
            }
        }
        // Any error but a taken name would come back with the next name too. When all 100 are
        // taken, the loop ends with that error still set for the message below.
        break;
    }
    problem = FileUtils::describe(error, FileUtils::join_path(options_.folder, base));
    return false;
}

const Folder* VersionStore::folder_for(const Folder& parent, const std::vector<std::string>& folders,
                                       std::string& problem)
{
    if (!open_run(problem)) {
        return nullptr;
    }
    // `open` compared only the copy's own folder; `parent` may lie deeper, on another mount, so it
    // is compared at every move.
    if (!run_.same_mount(parent)) {
        problem = other_drive_text;
        return nullptr;
    }
    // `last_` is tested too: before the first walk its path is empty and would match an empty
    // `folders`, handing out a folder that is not open.
    if (last_ && last_path_ == folders) {
        return &last_;
    }
    // Dropped before the walk, so that a failure halfway leaves no old handle paired with a path.
    last_ = Folder();
    last_path_.clear();
    const Folder* at = &run_;
    Folder next;
    for (const std::string& name : folders) {
        const std::string path = FileUtils::join_path(at->path(), name);
        // Folders made before a later step fails stay in the run folder; the next move finds and
        // uses them.
        if (const std::error_code error = at->make_folder(name); error && error != std::errc::file_exists) {
            problem = FileUtils::describe(error, path);
            return nullptr;
        }
        std::error_code error;
        Folder child = at->open_child(name, false, path, error);
        if (!child) {
            problem = FileUtils::describe(error, path);
            return nullptr;
        }
        // A mount inside the run folder would make the rename fail, so the walk ends here.
        if (child.mounted_below(*at)) {
            problem = other_drive_text;
            return nullptr;
        }
        // The child is opened through `at` before this replaces the parent's handle, so the order
        // matters. From the second name on, `at` points to `next` itself and follows it down.
        next = std::move(child);
        at = &next;
    }
    // The loop never ran and `next` is empty: the entry goes directly into the run folder, and
    // nothing is remembered.
    if (folders.empty()) {
        return &run_;
    }
    last_ = std::move(next);
    last_path_ = folders;
    return &last_;
}

} // namespace FileSync
