// SPDX-License-Identifier: Apache-2.0
#include "engine/mirror_run.hpp"

#include <chrono>

namespace FileSync {
namespace {

double steady_seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

MirrorRun::MirrorRun(const std::string& dir1, const std::string& dir2, MirrorProgress& progress,
                     const MirrorOptions& options)
    : dir1(dir1),
      dir2(dir2),
      progress(progress),
      options(options),
      clock_(options.clock ? options.clock : steady_seconds)
{
}

bool MirrorRun::stop_requested()
{
    stopped_ = stopped_ || options.stop.stop_requested() || options.stop_now.stop_requested();
    return over();
}

void MirrorRun::end(const FileUtils::Failure& failure, Written written)
{
    if (ended_) {
        return;
    }
    ended_ = true;
    result.failure = failure;
    result.refused = written == Written::nothing;
}

void MirrorRun::announce(PlannedKind kind, const std::string& path, std::uint64_t size,
                         const std::string& from) const
{
    if (options.on_action) {
        options.on_action(PlannedAction{kind, path, size, from});
    }
}

void MirrorRun::report(const FileUtils::Failure& failure)
{
    result.last_left_out = failure;
    progress.left_out(failure);
}

void MirrorRun::report(const std::string& path, const std::error_code& error, const std::string& described)
{
    report(FileUtils::Failure{path, error, {}, described == path ? std::string() : described, {}});
}

FileUtils::Folder MirrorRun::open_copy_root(const std::string& path, const std::string& shown)
{
    std::error_code error;
    FileUtils::Folder root = FileUtils::Folder::open(path, true, error);
    if (!root && (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)) {
        end(FileUtils::failure_at(shown, FileUtils::RunErrc::copy_missing), Written::nothing);
    } else if (!root) {
        end(FileUtils::Failure{shown, error, {}, path == shown ? std::string() : path, {}}, Written::nothing);
    }
    return root;
}

} // namespace FileSync
