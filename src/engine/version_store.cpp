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

using FileUtils::Failure;
using FileUtils::RunErrc;
using FileUtils::failure_at;

// Another file system mounted somewhere below an entry to move (the rename
// would carry it along), a folder of the source, or a folder that cannot
// be looked into: the whole entry stays.
Failure held_below(const Folder& folder, const RemovalGuard& protect)
{
    std::vector<FileUtils::NamedEntry> entries;
    if (const std::error_code error = folder.list(entries)) {
        return failure_at(folder.path(), error);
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
                return failure_at(path, error);
            }
            continue; // a link or gone by now: it moves as itself
        }
        if (child.mounted_below(folder)) {
            return failure_at(path, RunErrc::mount_point);
        }
        if (protect && protect(child)) {
            return failure_at(path, RunErrc::source_folder);
        }
        if (Failure held = held_below(child, protect)) {
            return held;
        }
    }
    return {};
}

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

Failure VersionStore::open(const Folder& copy)
{
    const std::string& folder = options_.folder;
    const FileUtils::ParentAndName at = FileUtils::parent_and_name(folder);
    if (at.name.empty() || at.name == "." || at.name == "..") {
        return failure_at(folder, RunErrc::versions_named_as_root);
    }
    name_ = at.name;
    std::error_code error;
    holder_ = Folder::open(at.parent, true, error);
    if (!holder_) {
        return FileUtils::failure_because(folder, RunErrc::versions_unusable, failure_at(at.parent, error));
    }
    const FileUtils::EntryStat there = holder_.stat(name_, false);
    if (there.kind == EntryKind::missing && there.error) {
        return FileUtils::failure_because(folder, RunErrc::versions_unusable, failure_at(folder, there.error));
    }
    if (there.kind == EntryKind::link) {
        return failure_at(folder, RunErrc::versions_is_link);
    }
    if (there.kind != EntryKind::missing && there.kind != EntryKind::folder) {
        return failure_at(folder, RunErrc::versions_not_folder);
    }
    const Folder* checked = &holder_;
    if (there.kind == EntryKind::folder) {
        store_ = holder_.open_child(name_, false, folder, error);
        if (!store_) {
            return FileUtils::failure_because(folder, RunErrc::versions_unusable, failure_at(folder, error));
        }
        identity_ = store_.identity();
        checked = &store_;
    }
    if (!checked->same_mount(copy)) {
        return failure_at(folder, RunErrc::versions_other_drive, copy.path());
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

Failure VersionStore::move(const Folder& parent, const std::string& name, bool folder,
                           const std::vector<std::string>& relative, const RemovalGuard& protect)
{
    const std::string display = FileUtils::join_path(parent.path(), name);
    if (folder) {
        std::error_code error;
        const Folder entry = parent.open_child(name, false, display, error);
        if (entry) {
            if (entry.mounted_below(parent)) {
                return failure_at(display, RunErrc::mount_point);
            }
            if (protect && protect(entry)) {
                return failure_at(display, RunErrc::source_folder);
            }
            if (const Failure held = held_below(entry, protect)) {
                return FileUtils::failure_because(display, RunErrc::version_held, held, held.path);
            }
        } else if (parent.stat(name, false).kind == EntryKind::folder) {
            return failure_at(display, error);
        } // else a link or a file by now: it moves as itself
    }
    Failure problem;
    const std::vector<std::string> folders(relative.begin(), relative.end() - 1);
    const Folder* into = folder_for(parent, folders, problem);
    if (into == nullptr) {
        return problem;
    }
    if (const std::error_code error = parent.move_to(name, *into, relative.back())) {
        return failure_at(display, error, FileUtils::join_path(into->path(), relative.back()));
    }
    return {};
}

bool VersionStore::open_store(bool create, Failure& problem)
{
    if (store_) {
        return true;
    }
    if (create) {
        if (const std::error_code error = holder_.make_folder(name_); error && error != std::errc::file_exists) {
            problem = failure_at(options_.folder, error);
            return false;
        }
    }
    std::error_code error;
    store_ = holder_.open_child(name_, false, options_.folder, error);
    if (!store_) {
        problem = failure_at(options_.folder, error);
        return false;
    }
    identity_ = store_.identity();
    return true;
}

bool VersionStore::open_run(Failure& problem)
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
        break;
    }
    problem = failure_at(FileUtils::join_path(options_.folder, base), error);
    return false;
}

const Folder* VersionStore::folder_for(const Folder& parent, const std::vector<std::string>& folders,
                                       Failure& problem)
{
    if (!open_run(problem)) {
        return nullptr;
    }
    if (!run_.same_mount(parent)) {
        problem = failure_at(parent.path(), RunErrc::versions_not_here);
        return nullptr;
    }
    if (last_ && last_path_ == folders) {
        return &last_;
    }
    last_ = Folder();
    last_path_.clear();
    const Folder* at = &run_;
    Folder next;
    for (const std::string& name : folders) {
        const std::string path = FileUtils::join_path(at->path(), name);
        if (const std::error_code error = at->make_folder(name); error && error != std::errc::file_exists) {
            problem = failure_at(path, error);
            return nullptr;
        }
        std::error_code error;
        Folder child = at->open_child(name, false, path, error);
        if (!child) {
            problem = failure_at(path, error);
            return nullptr;
        }
        if (child.mounted_below(*at)) {
            problem = failure_at(path, RunErrc::versions_not_here);
            return nullptr;
        }
        next = std::move(child);
        at = &next;
    }
    if (folders.empty()) {
        return &run_;
    }
    last_ = std::move(next);
    last_path_ = folders;
    return &last_;
}

} // namespace FileSync
