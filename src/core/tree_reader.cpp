// SPDX-License-Identifier: Apache-2.0
#include "core/tree_reader.hpp"

#include "core/path_text.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

namespace FileUtils {
namespace {

// Folders the reader gathers before it hands them over unasked: enough to
// make a hand-over rare beside the questions, few enough to keep the taker fed.
constexpr std::size_t batch_folders = 8;
// How often, in entries, a long listing's questions look for a stop.
constexpr std::size_t stop_check_entries = 256;

std::size_t entries_of(const ReadFolder& folder) { return folder.folders.size() + folder.files.size() + 1; }

} // namespace

std::string child_key(const std::string& parent, const std::string& name)
{
    if (parent.empty()) {
        return name;
    }
    std::string key;
    key.reserve(parent.size() + 1 + name.size());
    key.append(parent).push_back('\0');
    key.append(name);
    return key;
}

bool key_below(const std::string& key, const std::string& above)
{
    if (above.empty()) {
        return !key.empty();
    }
    return key.size() > above.size() && key[above.size()] == '\0' && key.starts_with(above);
}

void sort_by_name(std::vector<ReadEntry>& entries)
{
    std::sort(entries.begin(), entries.end(), [](const ReadEntry& a, const ReadEntry& b) { return a.name < b.name; });
}

TreeReader::TreeReader(const Folder& start, TreeReaderOptions options, std::stop_token stop)
    : start_(start), options_(std::move(options)), stop_token_(std::move(stop))
{
    if (options_.most_folders == 0) {
        options_.most_folders = 1;
    }
    on_stop_.emplace(stop_token_, [this] {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
    });
    try {
        if (options_.starter) {
            thread_ = options_.starter([this] { run(); });
        } else {
            thread_ = std::thread([this] { run(); });
        }
    } catch (const std::system_error&) {
        // No thread to be had: started() says so and the caller reads alone.
    }
}

TreeReader::~TreeReader()
{
    on_stop_.reset(); // no stop callback may reach the members as they go
    stop();
}

void TreeReader::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool TreeReader::stopping() const
{
    return stopping_.load(std::memory_order_relaxed);
}

ReadFolder* TreeReader::peek()
{
    if (!taken_.empty()) {
        return &taken_.front();
    }
    std::unique_lock lock(mutex_);
    if (waiting_.empty() && !done_) {
        taker_waits_ = true;
        changed_.wait(lock, [this] { return !waiting_.empty() || done_; });
        taker_waits_ = false;
    }
    if (waiting_.empty()) {
        if (failure_) {
            std::rethrow_exception(std::exchange(failure_, nullptr));
        }
        return nullptr;
    }
    taken_.swap(waiting_);
    waiting_entries_ = 0;
    lock.unlock();
    changed_.notify_all(); // room again
    return &taken_.front();
}

ReadFolder TreeReader::take()
{
    ReadFolder folder = std::move(taken_.front());
    taken_.pop_front();
    return folder;
}

void TreeReader::run()
{
    // A failure here (out of memory) must not end the program: the taker
    // meets it as its own.
    try {
        std::string key;
        if (read(start_, key)) {
            flush();
        }
    } catch (...) {
        std::lock_guard lock(mutex_);
        failure_ = std::current_exception();
    }
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    changed_.notify_all();
}

// False once stopped.
bool TreeReader::read(const Folder& folder, std::string& key)
{
    if (stopping() || stop_token_.stop_requested()) {
        return false;
    }
    ReadFolder record;
    record.key = key;
    read_listing(folder, record);
    if (key.empty() && !options_.left_out.empty()) {
        std::erase_if(record.folders, [&](const ReadEntry& entry) { return entry.name == options_.left_out; });
    }
    std::vector<std::string> below;
    for (const ReadEntry& entry : record.folders) {
        if (!entry.link) {
            below.push_back(entry.name);
        }
    }
    hand_over(std::move(record));
    if (options_.entering) {
        options_.entering(key);
    }
    for (const std::string& name : below) {
        if (stopping()) {
            return false;
        }
        std::error_code error;
        Folder child = folder.open_child(name, false, join_path(folder.path(), name), error);
        const std::size_t length = key.size();
        if (!child) {
            if (error != std::errc::no_such_file_or_directory) {
                // Refused: a folder there whose contents are not known,
                // which the taker reports; a vanished one is simply gone.
                ReadFolder refused;
                refused.key = child_key(key, name);
                refused.error = error;
                hand_over(std::move(refused));
            }
            continue;
        }
        key = child_key(key, name);
        if (child.mounted_below(folder)) {
            ReadFolder mount;
            mount.key = key;
            mount.mounted = true;
            mount.folder = std::move(child);
            hand_over(std::move(mount));
        } else if (!read(child, key)) {
            return false;
        }
        key.resize(length);
    }
    return !stopping();
}

// The folder's names in two sorted groups, each asked about once, folders
// too (a file may face one on the other side, and is then measured against
// it): a link as what it names, a link to a folder going with the folders.
void TreeReader::read_listing(const Folder& folder, ReadFolder& record)
{
    std::vector<NamedEntry> names;
    if (const std::error_code error = folder.list(names)) {
        record.error = error;
        return;
    }
    record.listed = true;
    if (options_.listed) {
        options_.listed(record.key);
    }
    std::size_t asked = 0;
    for (NamedEntry& entry : names) {
        if (++asked % stop_check_entries == 0 && stopping()) {
            return;
        }
        ReadEntry read{std::move(entry.name), entry.kind == EntryKind::link, EntryKind::missing, 0};
        EntryStat info = folder.stat(read.name, read.link);
        if (info.kind == EntryKind::link) {
            read.link = true;
            info = folder.stat(read.name, true);
        }
        read.kind = info.kind;
        read.size = info.size;
        read.mtime = info.mtime;
        (read.kind == EntryKind::folder ? record.folders : record.files).push_back(std::move(read));
    }
    sort_by_name(record.folders);
    sort_by_name(record.files);
}

void TreeReader::hand_over(ReadFolder record)
{
    batch_entries_ += entries_of(record);
    batch_.push_back(std::move(record));
    if (batch_.size() >= batch_folders || batch_entries_ >= options_.most_entries ||
        taker_waits_.load(std::memory_order_relaxed)) {
        flush();
    }
}

// Hands the batch over once there is room for it; false when stopped first.
bool TreeReader::flush()
{
    if (batch_.empty()) {
        return true;
    }
    std::unique_lock lock(mutex_);
    const auto ready = [this] {
        const bool room = waiting_.empty() || (waiting_.size() + batch_.size() <= options_.most_folders &&
                                               waiting_entries_ + batch_entries_ <= options_.most_entries);
        return room || stopping_;
    };
    if (!ready()) {
        if (options_.waiting) {
            lock.unlock();
            options_.waiting();
            lock.lock();
        }
        changed_.wait(lock, ready);
    }
    if (stopping_) {
        batch_.clear();
        return false;
    }
    const bool was_empty = waiting_.empty();
    for (ReadFolder& record : batch_) {
        waiting_.push_back(std::move(record));
    }
    waiting_entries_ += batch_entries_;
    batch_.clear();
    batch_entries_ = 0;
    lock.unlock();
    if (was_empty) {
        changed_.notify_all();
    }
    return true;
}

} // namespace FileUtils
