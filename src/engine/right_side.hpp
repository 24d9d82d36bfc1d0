// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/folder.hpp"
#include "engine/copy_ahead.hpp"
#include "engine/file_copy.hpp"
#include "engine/left_tree.hpp"
#include "engine/mirror_run.hpp"
#include "engine/mirror_tally.hpp"
#include "engine/replacement_batch.hpp"
#include "engine/run_guards.hpp"
#include "engine/run_versions.hpp"
#include "engine/storage_release.hpp"

#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <thread>

namespace FileSync {

// How a file's copy went.
enum class CopyOutcome {
    copied,  // in place (or waiting, complete, to replace its old copy)
    planned, // a dry run: told, counted, not written
    skipped, // left out, and said
    stopped, // a stop request ended it part way: the run ends here
    handed_over, // being copied ahead: told and counted once it is in place
};

// The copy's side of a run: makes folders, copies files in, deletes what
// goes or moves it into the versions, and puts it all on the device. Every
// write is told before it is made; in a dry run the same is told and
// counted, and nothing is written. Nothing is written through a link or
// into a folder of the source, and a deletion waits for the source to be
// the folder the run listed.
class RightSide {
public:
    RightSide(MirrorRun& run, RunGuards& guards, RunVersions& versions, MirrorTally& tally);
    ~RightSide();
    RightSide(const RightSide&) = delete;
    RightSide& operator=(const RightSide&) = delete;

    // False in a dry run: decisions are told, nothing is written.
    bool writes() const { return !run_.options.dry_run; }
    // The item is a single file: its replacement needs no source folder check.
    void mirror_single_file() { single_file_ = true; }
    bool single_file() const { return single_file_; }

    // Makes the folder `name` of `parent`, shown as `path`; a failure is
    // said and counted as a folder skipped.
    bool make_folder(const FileUtils::Folder* parent, const std::string& name, const std::string& path);
    // Deletes a right-hand entry as itself, shown as a deletion; with
    // versions on, moves it into them instead. False when it stays (said,
    // unless a failure ended the run).
    bool remove(const FileUtils::Folder* parent, const std::string& name, bool folder, const std::string& path);
    // Deletes a right-hand entry of another kind than the left's, to put the
    // left's in its place: a deletion like any other, so only while the left
    // item is still the folder the run listed.
    bool replace(const FileUtils::Folder* parent, const std::string& name, bool folder, const std::string& path);
    // Renames the right-hand entry `name` of `from` (shown as `from_path`)
    // to `to` in `into` (shown as `to_path`): never a copy, never over an
    // entry already there. `bytes`: what it holds. In a dry run told and
    // counted (both folders may then be absent). False when it could not be
    // moved: nothing changed, and the copy pass copies it as usual.
    bool move(const FileUtils::Folder* from, const std::string& name, const FileUtils::Folder* into,
              const std::string& to, const std::string& from_path, const std::string& to_path, std::uint64_t bytes);
    // Copies the left file onto `target` of `right` (absent in a dry run
    // where its folder is still to be made); `replacing` an older copy,
    // which waits for the device. `start`: when the file's step began.
    CopyOutcome copy(const FileUtils::Folder& left, const LeftEntry& file, const FileUtils::Folder* right,
                     const std::string& target, const std::string& source, const std::string& destination,
                     bool replacing, const CopyWatch& watch, double start);

    // From now on small files are copied on a second thread while the pass
    // goes on (where this system can and a thread can be had); each is put
    // in place, told and counted here, in the order the pass handed them
    // over, by `settle`.
    void copy_ahead_with(const FileUtils::ThreadStarter& start);
    // The copies made ahead that are done go in place, in order; with
    // `all`, every one handed over, waiting for them.
    void settle(bool all);

    // Every copy made ahead goes in place; then the replacements waiting
    // beside their old copies go in place, once on the device; one that
    // cannot is said, its old copy kept.
    void commit();
    // "Done" means the copy drive can be pulled: what the run wrote is put
    // on the device before the run says so, once for the whole run. False,
    // ending the run, when it could not be.
    bool put_on_device(const FileUtils::Folder& copy);
    // The storage of what the run replaced and deleted, given back.
    void drain() { release_.drain(); }

private:
    // A copy handed over to be made ahead, as the pass decided it.
    struct Ahead {
        std::string target;
        bool replacing = false;
        std::uint64_t size = 0; // as listed
        double start = 0;
    };
    // Hands the copy of a small file over; false where it is to be made here.
    bool hand_over(const FileUtils::Folder& left, const LeftEntry& file, const FileUtils::Folder& right,
                   const std::string& target, const std::string& source, const std::string& destination,
                   bool replacing, double start);
    // Another handle on `folder`, shared by the copies made ahead in it:
    // `kept` when it is one on that folder already.
    static std::shared_ptr<const FileUtils::Folder> held(std::shared_ptr<const FileUtils::Folder>& kept,
                                                        const FileUtils::Folder& folder);
    // The oldest copy made ahead, put in place (or said and counted as left out).
    void place_oldest();
    // The batch being filled.
    ReplacementBatch& filling() { return batches_[filling_]; }
    // A full batch: the one before it put in place (once its flush is
    // over), and this one put on the device on a thread of its own while
    // the next fills.
    // On a full drive: the batches go in place and the storage owed is
    // given back; false when nothing was owed (the drive is simply full).
    bool make_room();
    void batch_full();
    // The batch whose flush runs beside the run, in place once it is over.
    void finish_flushing();
    // A batch's replacements in place, `synced` telling whether its flush
    // succeeded.
    void place_batch(ReplacementBatch& batch, const std::error_code& synced);
    // A copy placed: with the rule by time, one whose time was refused is
    // reported and counted.
    void time_told(bool time_kept, const std::string& source, const std::string& destination);
    // The figures, after a file.
    void show_figures();

    bool version(const FileUtils::Folder* parent, const std::string& name, bool folder, const std::string& path);
    // A replaced file's old copy, moved into the versions once its new copy
    // is on the device and just before that takes its place.
    bool set_aside(const FileUtils::Folder& folder, const std::string& target, const std::string& source,
                   const std::string& destination);
    // An entry now in the versions: shown in place of its deletion.
    void versioned(const std::string& path);

    MirrorRun& run_;
    RunGuards& guards_;
    RunVersions& versions_;
    MirrorTally& tally_;
    bool single_file_ = false;
    StorageRelease release_;
    // After release_, which they hand replaced files to: one filling, the
    // other (when `flushing_` runs) being put on the device.
    ReplacementBatch batches_[2] = {ReplacementBatch{&release_}, ReplacementBatch{&release_}};
    std::size_t filling_ = 0;
    std::thread flushing_;
    std::error_code flushed_;              // what the flush of the other batch gave
    std::atomic<bool> flush_over_{false};  // that flush is over: the batch may go in place
    std::error_code device_error_;         // the first flush that failed, for the rest of the run
    // After them: what is copied ahead is put in place with them.
    std::unique_ptr<CopyAhead> ahead_;
    std::deque<Ahead> handed_; // in the order handed over
    std::shared_ptr<const FileUtils::Folder> held_from_, held_to_; // the folders of the last copy handed over
    double last_placed_ = 0;   // when the last copy made ahead went in place
};

} // namespace FileSync
