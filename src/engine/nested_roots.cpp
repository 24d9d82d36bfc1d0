// SPDX-License-Identifier: Apache-2.0
#include "engine/nested_roots.hpp"

#include "core/folder.hpp"
#include "core/path_text.hpp"
#include "core/utf8_path.hpp"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace FileSync {
namespace {

namespace fs = std::filesystem;
using FileUtils::Identity;

// The identities of a folder and of every folder above it, as far as the
// system can say.
std::vector<Identity> chain_up(const std::string& path)
{
    std::error_code error;
    // Resolves links in the part of the path that exists and keeps the rest as text, so a copy
    // folder not made yet still leads up to its real parents.
    fs::path at = fs::weakly_canonical(FileUtils::to_path(path), error);
    if (error) {
        at = fs::absolute(FileUtils::to_path(path), error).lexically_normal();
    }
    std::vector<Identity> chain;
    for (;;) {
        const Identity id = FileUtils::identity_of(FileUtils::to_utf8(at));
        // A level that cannot be identified is passed over, and the climb goes on above it.
        if (id.known) {
            chain.push_back(id);
        }
        // The parent of a root is the root itself, so without this test the loop would not end.
        if (!at.has_relative_path()) {
            return chain;
        }
        at = at.parent_path();
    }
}

bool holds(const std::vector<Identity>& chain, const Identity& id)
{
    // Two unknown identities must not count as a match.
    return id.known && std::find(chain.begin(), chain.end(), id) != chain.end();
}

} // namespace

Nesting nesting_of(const std::string& dir1, const std::string& dir2, bool follow_right_item)
{
    const Identity left = FileUtils::identity_of(dir1);
    const FileUtils::ParentAndName right_at = FileUtils::parent_and_name(dir2);
    Identity right;
    const bool item_is_entry = !follow_right_item && !right_at.name.empty() && right_at.name != "." &&
                               right_at.name != "..";
    if (item_is_entry) {
        std::error_code error;
        const FileUtils::Folder parent = FileUtils::Folder::open(right_at.parent, true, error);
        const FileUtils::EntryStat item =
            parent ? parent.stat(right_at.name, false) : FileUtils::EntryStat{};
        // Anything but a folder leaves `right` unknown, and then only the folders above it are
        // compared.
        if (item.kind == FileUtils::EntryKind::folder) {
            right = item.id;
        }
    } else {
        right = FileUtils::identity_of(dir2);
    }
    // Tested first, because `above_copy` also holds `right`: equal roots would otherwise be
    // reported as copy_inside_source.
    if (left.known && left == right) {
        return Nesting::same;
    }
    // An entry is climbed from its parent, as resolving `dir2` would follow a link there. With
    // left /a and /b/l linking to /a/x, the chain is /b and /, so the result is apart; followed,
    // it is copy_inside_source.
    std::vector<Identity> above_copy = chain_up(item_is_entry ? right_at.parent : dir2);
    if (right.known) {
        above_copy.push_back(right);
    }
    if (holds(above_copy, left)) {
        return Nesting::copy_inside_source;
    }
    if (holds(chain_up(dir1), right)) {
        return Nesting::source_inside_copy;
    }
    return Nesting::apart;
}

FileUtils::Failure nesting_failure(Nesting nesting, const std::string& dir1, const std::string& dir2)
{
    using FileUtils::RunErrc;
    // With no default label, a compiler can warn when a new Nesting value lacks a case.
    switch (nesting) {
    case Nesting::same:
        return FileUtils::failure_at(dir1, RunErrc::same_folder, dir2);
    case Nesting::copy_inside_source:
        return FileUtils::failure_at(dir1, RunErrc::copy_inside_source, dir2);
    case Nesting::source_inside_copy:
        return FileUtils::failure_at(dir1, RunErrc::source_inside_copy, dir2);
    case Nesting::apart:
        break;
    }
    return {};
}

} // namespace FileSync
