// SPDX-License-Identifier: Apache-2.0
#include "ui/run_record.hpp"
#include "words/failure_text.hpp"

FileUtils::RunRecord window_run_record(const std::string& left, const std::string& right,
                                       const FileSync::MirrorResult& result,
                                       const std::vector<FileUtils::Failure>& left_out, bool stopped,
                                       std::chrono::system_clock::time_point started)
{
    using Ending = FileUtils::RunRecord::Ending;
    FileUtils::RunRecord record;
    record.face = "window";
    record.started = started;
    record.ended = std::chrono::system_clock::now();
    record.left = left;
    record.right = right;
    record.ending = result.completed ? Ending::completed
                    : result.refused ? Ending::refused
                    : stopped        ? Ending::stopped
                                     : Ending::failed;
    if (result.failure) {
        record.failure = FileSync::describe(result);
    }
    record.files_copied = result.files_copied;
    record.files_up_to_date = result.files_up_to_date;
    record.files_skipped = result.files_skipped;
    record.folders_skipped = result.folders_skipped;
    record.folders_created = result.folders_created;
    record.entries_deleted = result.entries_deleted;
    record.deletions_failed = result.deletions_failed;
    record.entries_versioned = result.entries_versioned;
    record.bytes_copied = result.bytes_copied;
    for (const FileUtils::Failure& failure : left_out) {
        record.add_left_out(failure.path, FileUtils::reason(failure));
    }
    return record;
}
