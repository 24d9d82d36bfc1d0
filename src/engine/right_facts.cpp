// SPDX-License-Identifier: Apache-2.0
#include "engine/right_facts.hpp"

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

// What the right folder holds: each name with the kind its listing gave.
using RightNames = std::unordered_map<std::string_view, EntryKind>;

// The right-hand entry facing a left name: one question where the listing
// does not tell enough, none for a name the right lacks.
EntryStat right_entry(const Folder& right, const RightNames& names, const std::string& name, bool need_size)
{
    const auto listed = names.find(name);
    if (listed == names.end()) {
        // A drive that ignores case finds the name under another case.
        return right.stat(name, false);
    }
    if (listed->second == EntryKind::missing || (need_size && listed->second == EntryKind::file)) {
        return right.stat(name, false);
    }
    EntryStat answer;
    answer.kind = listed->second;
    return answer;
}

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

// The right-hand names the left folder does not hold.
std::vector<RightExtra> extras_of(const LeftFolder& node, const Folder& right,
                                  const std::vector<FileUtils::NamedEntry>& listing, const RightNames& right_names)
{
    std::vector<RightExtra> extras;
    if (listing.empty()) {
        return extras;
    }
    std::unordered_set<std::string_view> left_names;
    left_names.reserve(node.folders.size() + node.files.size());
    for (const auto* group : {&node.folders, &node.files}) {
        for (const LeftEntry& entry : *group) {
            left_names.insert(entry.name);
        }
    }
    // The left's names without case, made only once an extra is met.
    std::unordered_multimap<std::string, std::string_view> folded;
    for (const FileUtils::NamedEntry& entry : listing) {
        if (left_names.contains(entry.name)) {
            continue;
        }
        if (folded.empty()) {
            for (const std::string_view name : left_names) {
                folded.emplace(FileUtils::ascii_lowercase(name), name);
            }
        }
        if (is_copy_under_other_case(folded, right_names, right, entry.name)) {
            continue;
        }
        EntryKind kind = entry.kind;
        if (kind == EntryKind::missing) {
            kind = right.stat(entry.name, false).kind;
        }
        extras.push_back({entry.name, kind == EntryKind::folder});
    }
    return extras;
}

} // namespace

FileUtils::EntryStat RightFacts::at(const RightFact& fact, std::size_t index) const
{
    EntryStat answer;
    answer.kind = fact.kind;
    answer.size = fact.size;
    for (const auto& [where, why] : errors) {
        if (where == index) {
            answer.error = why;
        }
    }
    return answer;
}

RightFacts read_right_folder(const LeftFolder& node, const Folder& right, const std::vector<std::string_view>& left_out)
{
    RightFacts facts;
    facts.folder = right.identity();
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
    for (const FileUtils::NamedEntry& entry : listing) {
        right_names.emplace(entry.name, entry.kind);
    }
    const auto fact_of = [&](const LeftEntry& entry, bool need_size, std::size_t index) {
        const EntryStat there = right_entry(right, right_names, entry.name, need_size);
        if (there.kind == EntryKind::missing && there.error) {
            facts.errors.emplace_back(index, there.error);
        }
        return RightFact{there.kind == EntryKind::file ? there.size : 0, there.kind};
    };
    facts.folders.reserve(node.folders.size());
    for (std::size_t i = 0; i < node.folders.size(); ++i) {
        facts.folders.push_back(fact_of(node.folders[i], false, i));
    }
    facts.files.reserve(node.files.size());
    for (std::size_t i = 0; i < node.files.size(); ++i) {
        facts.files.push_back(fact_of(node.files[i], true, node.folders.size() + i));
    }
    facts.extras = extras_of(node, right, listing, right_names);
    return facts;
}

} // namespace FileSync
