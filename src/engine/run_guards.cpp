// SPDX-License-Identifier: Apache-2.0
#include "engine/run_guards.hpp"

#include "engine/nested_roots.hpp"

namespace FileSync {

void RunGuards::set_copy(const FileUtils::Identity& identity, const std::string& path)
{
    copy_id_ = identity;
    copy_path_ = path;
}

bool RunGuards::source_apart(const FileUtils::Folder& right)
{
    if (bounds.listed.contains(right.identity())) {
        run_.end(nesting_failure(Nesting::source_inside_copy, run_.dir1, run_.dir2));
        return false;
    }
    return true;
}

bool RunGuards::left_root_unchanged()
{
    if (!left_changed_ && FileUtils::identity_of(run_.dir1) == left_identity) {
        return true;
    }
    if (!left_changed_) {
        left_changed_ = true;
        run_.report(run_.dir1, FileUtils::RunErrc::source_changed);
        ++run_.result.folders_skipped;
    }
    return false;
}

bool RunGuards::copy_unchanged()
{
    if (copy_id_.known && FileUtils::identity_of(copy_path_) != copy_id_) {
        run_.end(FileUtils::failure_at(copy_path_, FileUtils::RunErrc::copy_changed));
        return false;
    }
    return true;
}

} // namespace FileSync
