// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "engine/count.hpp"

#include "core/compare_rule.hpp"
#include "core/folder.hpp"
#include "core/tree_walk.hpp"

#include <cstdint>
#include <stop_token>
#include <string>

namespace FileSync {

inline constexpr std::int64_t update_interval = 123;

// The running count with its display threshold.
class Counter {
public:
    Counter(CountProgress& progress, std::stop_token stop, const FileUtils::SameRule& rule = {})
        : progress_(progress), stop_(std::move(stop)), rule_(rule)
    {
    }

    CountResult result;

    const FileUtils::SameRule& rule() const { return rule_; }

    bool superseded()
    {
        if (!result.superseded && stop_.stop_requested()) {
            result.superseded = true;
        }
        return result.superseded;
    }

    // The figures are told only when the total passes the next multiple of
    // 123, so a large tree costs a few hundred refreshes.
    void update_stats()
    {
        if (result.total() > next_update_) {
            progress_.counted(result);
        }
        while (result.total() > next_update_) {
            next_update_ += update_interval;
        }
    }

    // A left file and what stands under its name on the right, both there:
    // the same by the rule, or not.
    void count_present(const FileUtils::EntryStat& left, const FileUtils::EntryStat& right)
    {
        if (rule_.same_file(left, right)) {
            ++result.match_correct;
            result.match_correct_size += left.size;
        } else {
            ++result.match_incorrect;
            result.match_incorrect_size += left.size;
        }
    }

    // A one-sided entry; only files add bytes. One that vanished adds none.
    void count_absent(const FileUtils::Folder& folder, const std::string& name, bool listed_as_folder)
    {
        ++result.non_match;
        if (!listed_as_folder) {
            const FileUtils::EntryStat info = folder.stat(name, true);
            if (info.kind == FileUtils::EntryKind::file) {
                result.non_match_size += info.size;
            }
        }
    }

    // A one-sided entry already asked about: only a file adds bytes.
    void count_absent(const FileUtils::EntryStat& info)
    {
        ++result.non_match;
        if (info.kind == FileUtils::EntryKind::file) {
            result.non_match_size += info.size;
        }
    }

    // A folder there that could not be opened or listed.
    void unseen(const FileUtils::Failure& failure)
    {
        if (result.unseen.size() < most_unseen) {
            result.unseen.push_back(failure);
        }
        ++result.unseen_total;
    }

    // Another counter's figures, added in one go.
    void add(const CountResult& other)
    {
        for (const FileUtils::Failure& failure : other.unseen) {
            if (result.unseen.size() < most_unseen) {
                result.unseen.push_back(failure);
            }
        }
        result.unseen_total += other.unseen_total;
        result.match_correct += other.match_correct;
        result.match_incorrect += other.match_incorrect;
        result.non_match += other.non_match;
        result.match_correct_size += other.match_correct_size;
        result.match_incorrect_size += other.match_incorrect_size;
        result.non_match_size += other.non_match_size;
    }

private:
    CountProgress& progress_;
    std::stop_token stop_;
    FileUtils::SameRule rule_;
    std::int64_t next_update_ = 0;
};

// What lies on the right only, entry by entry, below a right-hand folder
// (the folder itself not included): folders count without bytes, files with
// their size. `below`: the folder's path below the item ('/' between
// names), for the patterns of what the user leaves out: a folder holding
// what they name is kept by the mirror, and is no difference. Returns
// whether the folder itself holds such an entry.
bool count_right_only(Counter& counter, const FileUtils::Folder& folder, const std::string& left_out = {},
                      const std::string& below = {});

} // namespace FileSync
