// SPDX-License-Identifier: Apache-2.0
#include "engine/right_side.hpp"

#include "engine/right_removal.hpp"

#include <algorithm>

namespace FileSync {
namespace {

// A new file (nothing stood under its name when its folder was read) never
// takes the place of an entry that appeared there since.
Placement placement_for(bool replacing)
{
    return replacing ? Placement::replace : Placement::new_only;
}

} // namespace

using FileUtils::Failure;
using FileUtils::Folder;

RightSide::RightSide(MirrorRun& run, RunGuards& guards, RunVersions& versions, MirrorTally& tally)
    : run_(run), guards_(guards), versions_(versions), tally_(tally)
{
    for (ReplacementBatch& batch : batches_) {
        if (run_.options.put_on_device) {
            batch.flush_with(run_.options.put_on_device);
        }
        batch.set_aside_with([this](const Folder& folder, const std::string& target, const std::string& source,
                                    const std::string& destination, std::uint64_t) {
            return !versions_.on() || set_aside(folder, target, source, destination);
        });
    }
}

RightSide::~RightSide()
{
    ahead_.reset(); // its threads joined, its temporary files removed
    if (flushing_.joinable()) {
        flushing_.join(); // the batch then goes in place as it is destroyed
    }
}

bool RightSide::make_folder(const Folder* parent, const std::string& name, const std::string& path)
{
    run_.announce(PlannedKind::create, path);
    if (writes()) {
        if (const std::error_code error = parent->make_folder(name)) {
            run_.report(path, error);
            ++run_.result.folders_skipped;
            return false;
        }
    }
    ++run_.result.folders_created;
    return true;
}

bool RightSide::remove(const Folder* parent, const std::string& name, bool folder, const std::string& path)
{
    if (versions_.on()) {
        return version(parent, name, folder, path);
    }
    run_.announce(PlannedKind::remove, path);
    if (writes()) {
        const bool removed = remove_right_entry(
            *parent, name, folder, path, &release_,
            [this](const Failure& failure) {
                run_.report(failure);
                ++run_.result.deletions_failed;
            },
            [this](const Folder& below) { return !guards_.source_apart(below); });
        if (!removed) {
            return false;
        }
        run_.progress.entry(EntryInHand{folder ? EntryVerb::deleting_folder : EntryVerb::deleting, {}, path, 0});
    }
    ++run_.result.entries_deleted;
    return true;
}

bool RightSide::replace(const Folder* parent, const std::string& name, bool folder, const std::string& path)
{
    return (single_file_ || guards_.left_root_unchanged()) && remove(parent, name, folder, path);
}

bool RightSide::move(const Folder* from, const std::string& name, const Folder* into, const std::string& to,
                     const std::string& from_path, const std::string& to_path, std::uint64_t bytes)
{
    run_.announce(PlannedKind::move, to_path, bytes, from_path);
    if (writes()) {
        if (from->move_to(name, *into, to)) {
            return false;
        }
        run_.progress.entry(EntryInHand{EntryVerb::moving, from_path, to_path, bytes});
    }
    ++run_.result.entries_moved;
    return true;
}

// Moves a right-hand entry into this run's versions; one that cannot be
// moved is said and stays where it is, never deleted.
bool RightSide::version(const Folder* parent, const std::string& name, bool folder, const std::string& path)
{
    run_.announce(PlannedKind::version, path);
    if (!writes()) {
        ++run_.result.entries_versioned;
        return true;
    }
    const Failure problem = versions_.move(*parent, name, folder, path,
                                           [this](const Folder& below) { return !guards_.source_apart(below); });
    if (problem) {
        if (!run_.ended()) {
            run_.report(FileUtils::failure_because(path, FileUtils::RunErrc::version_not_kept, problem));
            ++run_.result.deletions_failed;
        }
        return false;
    }
    versioned(path);
    return true;
}

bool RightSide::set_aside(const Folder& folder, const std::string& target, const std::string& source,
                          const std::string& destination)
{
    if (const Failure problem = versions_.move(folder, target, false, destination)) {
        run_.report(FileUtils::failure_because(source, FileUtils::RunErrc::old_copy_not_kept, problem, destination));
        return false;
    }
    versioned(destination);
    return true;
}

void RightSide::versioned(const std::string& path)
{
    ++run_.result.entries_versioned;
    run_.progress.entry(EntryInHand{EntryVerb::versioning, {}, path, 0});
    if (run_.options.on_versioned) {
        run_.options.on_versioned(path);
    }
}

CopyOutcome RightSide::copy(const Folder& left, const LeftEntry& file, const Folder* right, const std::string& target,
                            const std::string& source, const std::string& destination, bool replacing,
                            const CopyWatch& watch, double start)
{
    run_.announce(replacing ? PlannedKind::replace : PlannedKind::copy, destination, file.size);
    if (versions_.on() && replacing) {
        run_.announce(PlannedKind::version, destination);
        if (!writes()) {
            ++run_.result.entries_versioned;
        }
    }
    if (!writes()) {
        tally_.planned_write(file.size);
        tally_.into(run_.result);
        return CopyOutcome::planned;
    }
    run_.progress.entry(EntryInHand{EntryVerb::copying, source, destination, file.size});
    if (hand_over(left, file, *right, target, source, destination, replacing, start)) {
        return CopyOutcome::handed_over;
    }
    settle(true); // what was handed over goes in place first, in order
    // Only a replacement waits for the device; a new file goes in place at once.
    const auto copy_here = [&] {
        return copy_file_into(left, file.name.str(), *right, target, source, destination, &release_, &watch,
                              replacing ? &filling() : nullptr, placement_for(replacing));
    };
    bool time_kept = true;
    try {
        try {
            time_kept = copy_here();
        } catch (const FileUtils::FsError& error) {
            if (!out_of_space(error.code()) || !make_room()) {
                throw;
            }
            time_kept = copy_here(); // the drive is full only when it still is
        }
    } catch (const FileUtils::FsError& error) {
        if (error.code() == copy_stopped()) {
            run_.stop(); // not a skipped file: the run ends here
            return CopyOutcome::stopped;
        }
        if (error.code() != set_aside_refused()) { // that one was said when its old copy could not be moved
            run_.report(FileUtils::failure_of(source, error));
        }
        if (FileUtils::is_not_on_device(error.code())) {
            // What was written may not be on the device: the run cannot say it is done.
            run_.end(FileUtils::failure_of(source, error));
        }
        return CopyOutcome::skipped;
    }
    tally_.written(file.size, run_.now() - start);
    time_told(time_kept, source, destination);
    if (filling().full()) {
        batch_full();
    }
    return CopyOutcome::copied;
}

void RightSide::copy_ahead_with(const FileUtils::ThreadStarter& start)
{
    if (writes() && copies_in_two_halves()) {
        ahead_ = std::make_unique<CopyAhead>(start, run_.options.stop_now);
        if (!ahead_->running()) {
            ahead_.reset();
        }
    }
}

bool RightSide::hand_over(const Folder& left, const LeftEntry& file, const Folder& right, const std::string& target,
                          const std::string& source, const std::string& destination, bool replacing, double start)
{
    // Larger files are copied here, where their progress inside the file is told.
    constexpr std::uint64_t small = std::uint64_t{1} << 20;
    if (!ahead_ || file.size > small) {
        return false;
    }
    const std::shared_ptr<const Folder> from = held(held_from_, left);
    const std::shared_ptr<const Folder> to = held(held_to_, right);
    if (!from || !to) {
        return false; // no descriptor to spare: copied here
    }
    if (ahead_->full()) {
        place_oldest();
    }
    ahead_->hand_over(CopyAhead::Job{from, to, file.name.str(), source, destination});
    handed_.push_back(Ahead{target, replacing, file.size, start});
    settle(false);
    return true;
}

std::shared_ptr<const Folder> RightSide::held(std::shared_ptr<const Folder>& kept, const Folder& folder)
{
    // One handle for all the files of a folder, not one each.
    if (!kept || kept->identity() != folder.identity() || kept->mount_id() != folder.mount_id()) {
        std::error_code error;
        Folder copy = folder.duplicate(error);
        kept = copy ? std::make_shared<const Folder>(std::move(copy)) : nullptr;
    }
    return kept;
}

void RightSide::settle(bool all)
{
    if (flushing_.joinable() && flush_over_.load()) {
        finish_flushing(); // its space given back as soon as it can be
    }
    while (ahead_ && ahead_->waiting() && (all || ahead_->oldest_done())) {
        place_oldest();
    }
}

void RightSide::place_oldest()
{
    auto [job, done] = ahead_->take_oldest();
    const Ahead ahead = handed_.front();
    handed_.pop_front();
    if (!done.error && run_.options.stop_now.stop_requested()) {
        // A stop "now" ends the copies in hand: this one is not put in place.
        (void)job.to->remove_file(done.copy.name);
        run_.stop();
        return;
    }
    bool time_kept = done.copy.time_kept;
    if (!done.error) {
        try {
            put_in_place(*job.to, done.copy, ahead.target, job.source, job.destination, &release_,
                         ahead.replacing ? &filling() : nullptr,
                         placement_for(ahead.replacing));
        } catch (const FileUtils::FsError& error) {
            done.failed(error);
        }
    } else if (out_of_space(done.error)) {
        // The storage of the files replaced so far, those waiting in the
        // batches among them, may be owed still: the copy made here waits
        // for it and tries once more, as every copy does.
        make_room();
        try {
            time_kept = copy_file_into(*job.from, job.name, *job.to, ahead.target, job.source, job.destination,
                                       &release_, nullptr, ahead.replacing ? &filling() : nullptr,
                                       placement_for(ahead.replacing));
            done.error.clear();
        } catch (const FileUtils::FsError& error) {
            done.failed(error);
        }
    }
    if (done.error == copy_stopped()) {
        run_.stop(); // not a skipped file: the run ends here
        return;
    }
    if (done.error) {
        if (done.error != set_aside_refused()) { // that one was said when its old copy could not be moved
            run_.report(done.failure(job.source));
        }
        ++run_.result.files_skipped;
        return;
    }
    // Copies made side by side: each counts the time since the one before
    // it went in place (or since its own start), so that the write speed is
    // the bytes over the time spent copying, not over each file's wait.
    const double now = run_.now();
    tally_.written(ahead.size, now - std::max(ahead.start, last_placed_));
    last_placed_ = now;
    time_told(time_kept, job.source, job.destination);
    show_figures();
    if (filling().full()) {
        batch_full();
        last_placed_ = run_.now(); // the wait for the batch before is no copying
    }
}

void RightSide::time_told(bool time_kept, const std::string& source, const std::string& destination)
{
    // Sizes alone never look at times: a time refused is no loss then.
    if (time_kept || !run_.options.rule.wants_times()) {
        return;
    }
    ++run_.result.times_not_kept;
    run_.report(FileUtils::failure_at(source, FileUtils::RunErrc::time_not_kept, destination));
}

void RightSide::show_figures()
{
    tally_.into(run_.result);
    run_.progress.figures(tally_.figures());
}

void RightSide::commit()
{
    settle(true);
    finish_flushing();
    place_batch(filling(), filling().put_on_device());
}

bool RightSide::make_room()
{
    // The new copies waiting beside their old ones hold the space of both
    // until their batch goes in place: on a full drive it goes now, and
    // the storage of the old copies is given back before the copy is tried
    // again.
    const bool owed = flushing_.joinable() || !filling().empty() || release_.pending();
    finish_flushing();
    place_batch(filling(), filling().put_on_device());
    release_.drain();
    return owed;
}

void RightSide::batch_full()
{
    finish_flushing();
    ReplacementBatch& full = filling();
    flush_over_ = false;
    try {
        auto body = [this, &full] {
            // The thread's one boundary: a flush that could not be asked
            // for is one that failed.
            try {
                flushed_ = full.put_on_device();
            } catch (...) {
                flushed_ = std::make_error_code(std::errc::io_error);
            }
            flush_over_ = true;
        };
        flushing_ = run_.options.start_thread ? run_.options.start_thread(body) : std::thread(body);
    } catch (const std::exception&) {
        flushing_ = std::thread();
    }
    if (!flushing_.joinable()) {
        place_batch(full, full.put_on_device()); // no thread: flushed here, as it fills
        return;
    }
    filling_ = 1 - filling_;
}

void RightSide::finish_flushing()
{
    if (!flushing_.joinable()) {
        return;
    }
    flushing_.join();
    place_batch(batches_[1 - filling_], flushed_);
}

void RightSide::place_batch(ReplacementBatch& batch, const std::error_code& synced)
{
    // A flush reports a device's write error once: a batch that filled
    // while another was flushed may have had its own writes fail then. Once
    // one flush failed, no later replacement is trusted to be on the device.
    if (synced && !device_error_) {
        device_error_ = synced;
        // What was written may not be on the device: the run cannot say it
        // is done, and none of this batch replaces its old copy.
        run_.end(FileUtils::failure_at(run_.dir2, synced));
    }
    batch.place(synced ? synced : device_error_, [this](const std::string& source, const std::string& destination, const std::error_code& error,
                               std::uint64_t size) {
        if (error != set_aside_refused()) { // that one was said when its old copy could not be moved
            run_.report(source, error, destination);
        }
        ++run_.result.files_skipped;
        tally_.withdrawn(size);
        tally_.into(run_.result);
    });
}

bool RightSide::put_on_device(const Folder& copy)
{
    if (!writes()) {
        return true;
    }
    const std::error_code error =
        run_.options.put_on_device ? run_.options.put_on_device(copy) : copy.sync_file_system();
    if (error) {
        run_.end(FileUtils::failure_at(copy.path(), error));
        return false;
    }
    return true;
}

} // namespace FileSync
