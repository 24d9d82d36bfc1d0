// SPDX-License-Identifier: Apache-2.0
#include "words/failure_text.hpp"

#include "core/size_format.hpp"
#include "words/run_reasons.hpp"

namespace FileUtils {

std::string describe(const std::error_code& code, const std::string& path, const std::string& other_path)
{
    if (code.category() == run_category()) {
        return run_sentence(static_cast<RunErrc>(code.value()), path, other_path);
    }
    std::string text = "[Errno " + std::to_string(code.value()) + "] " + code.message();
    if (!path.empty()) {
        text += ": '" + path + "'";
    }
    if (!other_path.empty()) {
        text += " -> '" + other_path + "'";
    }
    return text;
}

std::string reason(const Failure& failure)
{
    std::string text = describe(failure.error, failure.named_path(), failure.other_path);
    for (const FailureCause& cause : failure.causes) {
        text += ": " + describe(cause.error, cause.path, cause.other_path);
    }
    return text;
}

namespace {

// The two-line form around a reason already worded.
std::string two_lines(const Failure& failure, const std::string& why)
{
    if (whole_sentence(failure.error)) {
        return why;
    }
    if (out_of_space(failure.error)) {
        return "Error with " + failure.path + "\nNo more disk space to copy (" + why + ")";
    }
    return "Error with " + failure.path + "\n" + why;
}

} // namespace

std::string describe(const Failure& failure)
{
    return two_lines(failure, reason(failure));
}

std::string describe(const std::exception& error)
{
    if (const auto* failed = dynamic_cast<const FsError*>(&error)) {
        return describe(failed->code(), failed->path(), failed->other_path());
    }
    return error.what();
}

} // namespace FileUtils

namespace FileSync {
namespace {

std::string size_text(std::uint64_t bytes)
{
    return FileUtils::size_format(static_cast<double>(bytes));
}

std::string mass_change_sentence(const PlannedChange& change, const std::string& copy)
{
    std::string text = "Not mirrored: the run would delete " + std::to_string(change.files_deleted) +
                       " and replace " + std::to_string(change.files_replaced) + " of the " +
                       std::to_string(change.right_files) + " files in the copy " + copy;
    if (change.max_delete) {
        text += ", more than the limit of " + std::to_string(*change.max_delete);
    }
    if (change.versions) {
        text += " (they would be kept in the versions)";
    }
    return text;
}

} // namespace

std::string describe(const MirrorResult& result)
{
    const FileUtils::Failure& failure = result.failure;
    const PlannedChange& change = result.planned_change;
    if (failure.error == FileUtils::RunErrc::not_enough_space) {
        return "Not enough space on the copy drive: " + size_text(change.bytes_to_write) + " needed, " +
               size_text(change.bytes_free) + " free";
    }
    if (failure.error == FileUtils::RunErrc::mass_change_refused) {
        return mass_change_sentence(change, failure.path);
    }
    return FileUtils::describe(failure);
}

} // namespace FileSync
