// SPDX-License-Identifier: Apache-2.0
#include "engine/copy_step.hpp"

#include "core/entry_info.hpp"
#include "core/fs_error.hpp"
#include "core/size_format.hpp"
#include "engine/file_copy.hpp"

#include <string_view>

namespace FileSync {

// Copies a file only when the destination is absent or differs in size, and shows the matching
// line in the status panel. Both copy_if_different forms, one by paths and one through open
// folders, query the destination and give copy_step a way to measure the source. Equal sizes count
// as the same file; contents are not compared.
std::string copy_line(std::string_view verb, const std::string& source, std::uint64_t size,
                      const std::string& destination)
{
    std::string line;
    // The fixed pieces take 13 bytes in UTF-8, which leaves 19 of the 32 for the size text.
    line.reserve(verb.size() + source.size() + destination.size() + 32);
    line.append(verb)
        .append(" ")
        .append(source)
        .append(" (")
        .append(FileUtils::size_format(static_cast<double>(size)))
        .append(")\n   \u2514> ")
        .append(destination);
    return line;
}

namespace {

// The step once the destination has been asked about; the source's size is
// asked only then, as `measure_source` does.
template <typename MeasureSource>
CopyStep copy_step(const FileUtils::EntryInfo& target, MeasureSource&& measure_source, const std::string& source,
                   const std::string& destination, StatusPanel& panel, StorageRelease* release)
{
    // Unknown must not pass for absent, or the copy would go ahead over something that may be
    // there.
    if (target.presence == FileUtils::Presence::unknown) {
        throw FileUtils::FsError(target.error, destination);
    }
    CopyStep step{false, measure_source()};
    if (target.presence == FileUtils::Presence::present && target.size == step.source_size) {
        panel.set_action(copy_line("Checking", source, step.source_size, destination), TextColour::green);
        return step;
    }
    panel.set_action(copy_line("Copying", source, step.source_size, destination), TextColour::red);
    panel.flush();
    copy_file_safely(source, destination, release);
    // Set only after the copy has returned: if it throws, no step claims a copy.
    step.copied = true;
    return step;
}

} // namespace

CopyStep copy_if_different(const std::string& source, const std::string& destination, StatusPanel& panel)
{
    return copy_step(
        FileUtils::query_entry(destination), [&] { return FileUtils::entry_size(source); }, source, destination,
        panel, nullptr);
}

// The folders serve only the two questions. The copy itself goes by the full paths, so source and
// destination must name the same entries as name does in the two folders.
CopyStep copy_if_different(const FileUtils::FolderHandle& source_folder, const FileUtils::FolderHandle& target_folder,
                           const std::string& name, const std::string& source, const std::string& destination,
                           StatusPanel& panel, StorageRelease* release)
{
    return copy_step(
        target_folder.query(name), [&] { return source_folder.size(name); }, source, destination, panel, release);
}

bool compare_and_copy_files(const std::string& source, const std::string& destination, StatusPanel& panel)
{
    return copy_if_different(source, destination, panel).copied;
}

} // namespace FileSync
