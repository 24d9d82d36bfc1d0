// SPDX-License-Identifier: Apache-2.0
#include "words/run_reasons.hpp"

namespace FileUtils {

std::string run_sentence(RunErrc code, const std::string& path, const std::string& other)
{
    switch (code) {
    case RunErrc::source_changed:
        return "The source folder is no longer the one this run started from: nothing more is deleted";
    case RunErrc::copy_changed:
        return "The copy folder is no longer the one this run started from (was its drive removed?): "
               "what this run copied may not be on it";
    case RunErrc::mount_point:
        return "Another file system is mounted here: it is left as it is";
    case RunErrc::copy_reached_from_source:
        return "This folder is the copy " + other + " reached another way: it is not copied into itself";
    case RunErrc::link_to_missing_folder:
        return "It is a link to a folder that is not there";
    case RunErrc::copy_missing:
        return "The copy folder " + path + " is not there: is its drive plugged in?";
    case RunErrc::same_folder:
        return "Not mirrored: " + path + " and " + other + " are the same folder";
    case RunErrc::copy_inside_source:
        return "Not mirrored: the copy " + other + " lies inside the source " + path;
    case RunErrc::source_inside_copy:
        return "Not mirrored: the source " + path + " lies inside the copy " + other;
    case RunErrc::file_onto_folder:
        return "Not mirrored: the source " + path + " is a file and the copy " + other + " is a folder";
    case RunErrc::source_folder:
        return "It is a folder of the source";
    case RunErrc::versions_unusable:
        return "Not mirrored: The versions folder " + path + " cannot be reached";
    case RunErrc::versions_is_copy:
        return "Not mirrored: " + path + " is where versions are kept";
    case RunErrc::versions_inside_source:
        return "Not mirrored: the versions folder " + path + " lies inside the source " + other;
    case RunErrc::versions_place:
        return "Its place on the copy is where versions are kept: it is not mirrored";
    case RunErrc::version_not_kept:
        return "It could not be moved into the versions, so it stays";
    case RunErrc::versions_named_as_root:
        return "Not mirrored: The versions folder " + path + " must be named by its own name, not as a root or \".\"";
    case RunErrc::versions_is_link:
        return "Not mirrored: The versions folder " + path + " is a link: nothing is ever moved through a link";
    case RunErrc::versions_not_folder:
        return "Not mirrored: The versions folder " + path + " is not a folder";
    case RunErrc::versions_other_drive:
        return "Not mirrored: The versions folder " + path + " is not on the same drive as the copy " + other +
               ": versions are moved there, never copied";
    case RunErrc::versions_not_here:
        return "The versions folder is not on the copy's drive here: it is left where it is";
    case RunErrc::version_held:
        return "The whole folder is left as it is, because of " + other;
    case RunErrc::old_copy_not_kept:
        return "The old copy " + other + " could not be kept in the versions, so it stays";
    case RunErrc::folder_replaced:
        return "This folder was replaced during the run: nothing in it is deleted";
    case RunErrc::changed_while_copied:
        return "The file changed while it was copied: its old copy is kept";
    case RunErrc::not_removed:
        return "The system said it was deleted, yet it is still there";
    case RunErrc::not_in_listing:
        return "It is on the source, yet the listing of its folder left it out: its copy is kept";
    case RunErrc::not_enough_space:
        return "Not enough space on the copy drive";
    case RunErrc::mass_change_refused:
        return "Not mirrored: the run would delete or replace most of the copy " + path;
    case RunErrc::copy_in_use:
        return "A mirror into " + path + " is already running";
    case RunErrc::time_not_kept:
        return "Copied, but the copy's drive refused its modification time: a comparison by time finds it "
               "different, and the next run copies it again";
    case RunErrc::left_out_on_copy:
        return "A folder the patterns leave out stands on the copy where this file goes: it is not replaced";
    }
    return "Unknown failure";
}

bool whole_sentence(const std::error_code& code)
{
    if (code.category() != run_category()) {
        return false;
    }
    switch (static_cast<RunErrc>(code.value())) {
    case RunErrc::copy_missing:
    case RunErrc::same_folder:
    case RunErrc::copy_inside_source:
    case RunErrc::source_inside_copy:
    case RunErrc::file_onto_folder:
    case RunErrc::versions_unusable:
    case RunErrc::versions_is_copy:
    case RunErrc::versions_inside_source:
    case RunErrc::versions_named_as_root:
    case RunErrc::versions_is_link:
    case RunErrc::versions_not_folder:
    case RunErrc::versions_other_drive:
    case RunErrc::not_enough_space:
    case RunErrc::mass_change_refused:
    case RunErrc::copy_in_use:
        return true;
    default:
        return false;
    }
}

} // namespace FileUtils
