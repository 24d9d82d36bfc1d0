// SPDX-License-Identifier: Apache-2.0
#include "engine/right_facts.hpp"

#include "core/excluded_entries.hpp"
#include "core/path_text.hpp"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace FileSync {
namespace {

using FileUtils::EntryKind;
using FileUtils::EntryStat;
using FileUtils::Folder;

// Whether every byte of `name` is plain ASCII.
bool is_ascii(const std::string& name)
{
    return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// What the right folder holds: each name with its place in the listing.
using RightNames = std::unordered_map<std::string_view, std::size_t>;

// Only where the drive ignores case: a folder that also holds the left name
// as written keeps two entries, and this one is an extra (even a hard link
// to the same file).
bool is_copy_under_other_case(const std::unordered_multimap<std::string, std::string_view>& folded,
                              const RightNames& right_names, const Folder& right, const std::string& name)
{
    const auto [first, last] = folded.equal_range(FileUtils::ascii_lowercase(name));
    if (first == last) {
        return false;
    }
    const EntryStat mine = right.stat(name, false);
    for (auto it = first; it != last; ++it) {
        if (right_names.contains(it->second)) {
            continue;
        }
        const EntryStat theirs = right.stat(std::string(it->second), false);
        if (mine.id.known && mine.id == theirs.id) {
            return true;
        }
    }
    return false;
}

// The listed right-hand names no left name matched, less a left name's
// copy under another case.
// How the user's patterns see a right-hand name the left folder's listing
// lacks: one the left holds and left out (a folder there may face a file
// here), counted there; one they name as what it is, counted here.
enum class Spared { no, left_holds_it, named };

Spared spared(const LeftFolder& node, const FileUtils::SameRule& rule, std::string_view relative,
              const std::string& name, EntryKind kind)
{
    if (rule.excluded == nullptr || rule.excluded->empty()) {
        return Spared::no;
    }
    for (const EntryName& out : node.excluded) {
        if (FileUtils::same_name(out, name)) {
            return Spared::left_holds_it;
        }
    }
    return FileUtils::excludes_entry(*rule.excluded, FileUtils::entry_path(relative, name), kind) ? Spared::named
                                                                                                 : Spared::no;
}

std::vector<RightExtra> extras_of(const LeftFolder& node, const Folder& right,
                                  const std::vector<FileUtils::NamedEntry>& listing, const RightNames& right_names,
                                  const std::vector<bool>& matched, const FileUtils::SameRule& rule,
                                  std::string_view relative, std::int64_t& excluded)
{
    std::vector<RightExtra> extras;
    // The left's names without case, made only once an extra is met.
    std::unordered_multimap<std::string, std::string_view> folded;
    for (std::size_t i = 0; i < listing.size(); ++i) {
        if (matched[i]) {
            continue;
        }
        const FileUtils::NamedEntry& entry = listing[i];
        if (folded.empty()) {
            for (const auto* group : {&node.folders, &node.files}) {
                for (const LeftEntry& left : *group) {
                    folded.emplace(FileUtils::ascii_lowercase(left.name), left.name);
                }
            }
        }
        if (is_copy_under_other_case(folded, right_names, right, entry.name)) {
            continue;
        }
        EntryKind kind = entry.kind;
        if (kind == EntryKind::missing) {
            kind = right.stat(entry.name, false).kind;
        }
        if (const Spared why = spared(node, rule, relative, entry.name, kind); why != Spared::no) {
            excluded += why == Spared::named ? 1 : 0;
            continue; // left out by the user: kept as it is, never an extra
        }
        extras.push_back({entry.name, kind == EntryKind::folder});
    }
    return extras;
}

} // namespace

FileUtils::EntryStat RightFacts::folder_at(std::size_t i) const
{
    if (level) {
        EntryStat answer;
        answer.kind = EntryKind::folder;
        return answer;
    }
    return at(folders[i], i);
}

FileUtils::EntryStat RightFacts::file_at(std::size_t i, const LeftEntry& left) const
{
    if (level) {
        EntryStat answer;
        answer.kind = EntryKind::file;
        answer.size = left.size;
        answer.mtime = left.mtime;
        return answer;
    }
    EntryStat answer = at(files[i], folders.size() + i);
    if (answer.kind == EntryKind::file) {
        const auto by_index = [](const auto& entry, std::size_t index) { return entry.first < index; };
        answer.size = left.size;
        const auto other = std::lower_bound(other_sizes.begin(), other_sizes.end(), i, by_index);
        if (other != other_sizes.end() && other->first == i) {
            answer.size = other->second;
        }
        answer.mtime = left.mtime;
        const auto other_time = std::lower_bound(other_times.begin(), other_times.end(), i, by_index);
        if (other_time != other_times.end() && other_time->first == i) {
            answer.mtime = other_time->second;
        }
    }
    return answer;
}

FileUtils::EntryStat RightFacts::at(EntryKind kind, std::size_t index) const
{
    EntryStat answer;
    answer.kind = kind;
    for (const auto& [where, why] : errors) {
        if (where == index) {
            answer.error = why;
        }
    }
    return answer;
}

std::error_code read_stopped()
{
    return std::make_error_code(std::errc::operation_canceled);
}

RightFacts read_right_folder(const LeftFolder& node, const Folder& right, const std::vector<std::string_view>& left_out,
                             const std::stop_token& stop, const FileUtils::SameRule& rule,
                             std::string_view relative)
{
    RightFacts facts;
    facts.folder = right.identity();
    facts.mount = right.mount_id();
    std::vector<FileUtils::NamedEntry> listing;
    if (const std::error_code error = right.list(listing)) {
        facts.listing_error = error;
        return facts;
    }
    if (!left_out.empty()) {
        std::erase_if(listing, [&](const FileUtils::NamedEntry& entry) {
            return std::find(left_out.begin(), left_out.end(), entry.name) != left_out.end();
        });
    }
    RightNames right_names;
    right_names.reserve(listing.size());
    for (std::size_t i = 0; i < listing.size(); ++i) {
        right_names.emplace(listing[i].name, i);
    }
    std::vector<bool> matched(listing.size(), false);
    // The listed names without case (letters A to Z), made once a left
    // name is not listed as written.
    std::unordered_set<std::string> folded;
    const auto may_be_there_under_another_case = [&](const std::string& name) {
        if (!is_ascii(name)) {
            return true; // a drive may fold more than A to Z: asked
        }
        if (folded.empty()) {
            folded.reserve(listing.size());
            for (const FileUtils::NamedEntry& entry : listing) {
                folded.insert(FileUtils::ascii_lowercase(entry.name));
            }
        }
        return folded.contains(FileUtils::ascii_lowercase(name));
    };
    // The right-hand entry facing a left name: one question where the
    // listing does not tell enough, none for a name the right lacks but on
    // a drive that ignores case, which finds it under another case: only
    // where the listing holds it so (or the name is not plain ASCII).
    const auto fact_of = [&](const LeftEntry& entry, bool need_size, std::size_t index) {
        EntryStat there;
        const auto listed = right_names.find(entry.name);
        if (listed == right_names.end()) {
            const std::string name = entry.name.str();
            if (may_be_there_under_another_case(name)) {
                there = right.stat(name, false);
            }
        } else {
            matched[listed->second] = true;
            there.kind = listing[listed->second].kind;
            if (there.kind == EntryKind::missing || (need_size && there.kind == EntryKind::file)) {
                there = right.stat(entry.name.str(), false);
            }
        }
        if (there.kind == EntryKind::missing && there.error) {
            facts.errors.emplace_back(index, there.error);
        }
        return there;
    };
    facts.folders.reserve(node.folders.size());
    for (std::size_t i = 0; i < node.folders.size(); ++i) {
        facts.folders.push_back(fact_of(node.folders[i], false, i).kind);
    }
    facts.files.reserve(node.files.size());
    for (std::size_t i = 0; i < node.files.size(); ++i) {
        if (i % 1024 == 1023 && stop.stop_requested()) {
            RightFacts stopped;
            stopped.listing_error = read_stopped();
            return stopped;
        }
        const EntryStat there = fact_of(node.files[i], true, node.folders.size() + i);
        facts.files.push_back(there.kind);
        if (there.kind == EntryKind::file && there.size != node.files[i].size) {
            facts.other_sizes.emplace_back(static_cast<std::uint32_t>(i), there.size);
        }
        if (there.kind == EntryKind::file && !rule.same_times(node.files[i].mtime, there.mtime)) {
            facts.other_times.emplace_back(static_cast<std::uint32_t>(i), there.mtime);
        }
    }
    facts.extras = extras_of(node, right, listing, right_names, matched, rule, relative, facts.excluded);
    // Most folders of a copy are level with their source: for those the
    // plan keeps a flag, not a fact per entry.
    facts.level = facts.errors.empty() && facts.extras.empty() && facts.excluded == 0 && facts.other_sizes.empty() &&
                  facts.other_times.empty() &&
                  std::all_of(facts.folders.begin(), facts.folders.end(),
                              [](EntryKind kind) { return kind == EntryKind::folder; });
    for (std::size_t i = 0; facts.level && i < node.files.size(); ++i) {
        facts.level = node.files[i].kind == EntryKind::file && facts.files[i] == EntryKind::file;
    }
    if (facts.level) {
        // Swapped away, not assigned `{}`: that keeps the room reserved.
        std::vector<EntryKind>().swap(facts.folders);
        std::vector<EntryKind>().swap(facts.files);
    }
    return facts;
}

} // namespace FileSync
