// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "engine/count.hpp"
#include "engine/progress.hpp"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zembrill_test {

// The paths of a list of failures, in order.
inline std::vector<std::string> paths_of(const std::vector<FileUtils::Failure>& failures)
{
    std::vector<std::string> paths;
    for (const FileUtils::Failure& failure : failures) {
        paths.push_back(failure.path);
    }
    return paths;
}

// A failure as a line for a test's message: "{path}: {category} {code}
// ({its message})", each cause after it.
inline std::string failure_line(const FileUtils::Failure& failure)
{
    std::string text = failure.path + ": " + failure.error.category().name() + " " +
                       std::to_string(failure.error.value()) + " (" + failure.error.message() + ")";
    for (const FileUtils::FailureCause& cause : failure.causes) {
        text += " because " + cause.path + ": " + cause.error.category().name() + " " +
                std::to_string(cause.error.value());
    }
    return text;
}

// What a mirror or a count told, kept as the facts it was told, in order:
// for tests that judge what the engine says, not how a window words it.
class RecordedProgress : public FileSync::MirrorProgress, public FileSync::CountProgress {
public:
    enum class Kind { measuring, transferring, entry, figures, left_out, counting, counted };
    struct Fact {
        Kind kind = Kind::measuring;
        FileSync::MirrorFigures figures;  // transferring, figures
        FileSync::EntryInHand entry;      // entry
        FileUtils::Failure failure;       // left_out
        FileSync::CountResult counted;    // counted
    };
    // Called after each fact is recorded, on the operation's thread, so a
    // test can act at an exact point of a run (bump a compare id, remove a
    // tree, ask for a stop).
    using Hook = std::function<void(const Fact&)>;
    Hook hook;

    void measuring() override { record(Fact{Kind::measuring, {}, {}, {}, {}}); }
    void transferring(const FileSync::MirrorFigures& figures) override
    {
        record(Fact{Kind::transferring, figures, {}, {}, {}});
    }
    void entry(const FileSync::EntryInHand& entry) override { record(Fact{Kind::entry, {}, entry, {}, {}}); }
    void figures(const FileSync::MirrorFigures& figures) override { record(Fact{Kind::figures, figures, {}, {}, {}}); }
    void left_out(const FileUtils::Failure& failure) override { record(Fact{Kind::left_out, {}, {}, failure, {}}); }
    void counting() override { record(Fact{Kind::counting, {}, {}, {}, {}}); }
    void counted(const FileSync::CountResult& so_far) override { record(Fact{Kind::counted, {}, {}, {}, so_far}); }

    std::vector<Fact> facts() const
    {
        std::lock_guard lock(mutex_);
        return facts_;
    }
    // The kinds told, in order.
    std::vector<Kind> kinds() const
    {
        std::vector<Kind> kinds;
        for (const Fact& fact : facts()) {
            kinds.push_back(fact.kind);
        }
        return kinds;
    }
    std::vector<FileUtils::Failure> left_out() const { return told(Kind::left_out, &Fact::failure); }
    // The paths of the entries left out, in order.
    std::vector<std::string> left_out_paths() const { return paths_of(left_out()); }
    // Whether `path` was left out.
    bool left_out(const std::string& path) const
    {
        for (const FileUtils::Failure& failure : left_out()) {
            if (failure.path == path) {
                return true;
            }
        }
        return false;
    }
    std::vector<FileSync::EntryInHand> entries() const { return told(Kind::entry, &Fact::entry); }
    // The entries in hand with `verb`, in order.
    std::vector<FileSync::EntryInHand> entries(FileSync::EntryVerb verb) const
    {
        std::vector<FileSync::EntryInHand> found;
        for (const FileSync::EntryInHand& entry : entries()) {
            if (entry.verb == verb) {
                found.push_back(entry);
            }
        }
        return found;
    }
    // The right-hand paths of the deletions (of files and of folders) told, in order.
    std::vector<std::string> deleted() const
    {
        std::vector<std::string> found;
        for (const FileSync::EntryInHand& entry : entries()) {
            if (entry.verb == FileSync::EntryVerb::deleting || entry.verb == FileSync::EntryVerb::deleting_folder) {
                found.push_back(entry.destination);
            }
        }
        return found;
    }
    // The figures told with `kind` (transferring: the planned totals), in order.
    std::vector<FileSync::MirrorFigures> figures_told(Kind kind = Kind::figures) const
    {
        return told(kind, &Fact::figures);
    }
    // The figures so far of a count, in order.
    std::vector<FileSync::CountResult> counts() const { return told(Kind::counted, &Fact::counted); }

private:
    // What each fact of `kind` carried in `member`, in order.
    template <typename Value>
    std::vector<Value> told(Kind kind, Value Fact::*member) const
    {
        std::vector<Value> found;
        for (const Fact& fact : facts()) {
            if (fact.kind == kind) {
                found.push_back(fact.*member);
            }
        }
        return found;
    }

    void record(Fact fact)
    {
        {
            std::lock_guard lock(mutex_);
            facts_.push_back(fact);
        }
        if (hook) {
            hook(fact);
        }
    }

    mutable std::mutex mutex_;
    std::vector<Fact> facts_;
};

// One recorded fact as a line, for comparing whole runs: "measuring",
// "transferring 3 files 9 bytes", "copying {source} (3) > {destination}",
// "deleting {path}", "moving {from} ({size}) > {to}", "figures 1/3 files 3/9 bytes, written 3 in 0.5 s,
// checked 0 in 0 s", "left out {path}: {category} {code} ({its message})", "counting",
// "counted 1 2 3".
inline std::string fact_line(const RecordedProgress::Fact& fact)
{
    using Kind = RecordedProgress::Kind;
    const auto number = [](double value) {
        std::string text = std::to_string(value);
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') {
            text.pop_back();
        }
        return text;
    };
    const FileSync::MirrorFigures& f = fact.figures;
    const FileSync::EntryInHand& e = fact.entry;
    switch (fact.kind) {
    case Kind::measuring:
        return "measuring";
    case Kind::transferring:
        return "transferring " + std::to_string(f.files_planned) + " files " + std::to_string(f.bytes_planned) +
               " bytes";
    case Kind::entry:
        switch (e.verb) {
        case FileSync::EntryVerb::checking:
            return "checking " + e.source + " (" + std::to_string(e.size) + ") > " + e.destination;
        case FileSync::EntryVerb::copying:
            return "copying " + e.source + " (" + std::to_string(e.size) + ") > " + e.destination;
        case FileSync::EntryVerb::deleting:
            return "deleting " + e.destination;
        case FileSync::EntryVerb::deleting_folder:
            return "deleting folder " + e.destination;
        case FileSync::EntryVerb::versioning:
            return "versioning " + e.destination;
        case FileSync::EntryVerb::moving:
            return "moving " + e.source + " (" + std::to_string(e.size) + ") > " + e.destination;
        }
        return "entry";
    case Kind::figures:
        return "figures " + std::to_string(f.files_done) + "/" + std::to_string(f.files_planned) + " files " +
               std::to_string(f.bytes_done) + "/" + std::to_string(f.bytes_planned) + " bytes, written " +
               std::to_string(f.bytes_written) + " in " + number(f.write_seconds) + " s, checked " +
               std::to_string(f.files_checked) + " in " + number(f.check_seconds) + " s";
    case Kind::left_out:
        return "left out " + failure_line(fact.failure);
    case Kind::counting:
        return "counting";
    case Kind::counted:
        return "counted " + std::to_string(fact.counted.match_correct) + " " +
               std::to_string(fact.counted.match_incorrect) + " " + std::to_string(fact.counted.non_match);
    }
    return "fact";
}

inline std::vector<std::string> fact_lines(const RecordedProgress& progress)
{
    std::vector<std::string> lines;
    for (const RecordedProgress::Fact& fact : progress.facts()) {
        lines.push_back(fact_line(fact));
    }
    return lines;
}

// The lines one after the other, each ended by a new line.
inline std::string fact_text(const RecordedProgress& progress)
{
    std::string text;
    for (const std::string& line : fact_lines(progress)) {
        text += line + "\n";
    }
    return text;
}

} // namespace zembrill_test
