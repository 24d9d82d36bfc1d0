// SPDX-License-Identifier: Apache-2.0
// The window words a mirror's facts on its own tick: the mirror's thread
// only keeps them, and whenever the tick comes the panel ends as it would
// have, had each fact been worded as it came.
#include "ui/mirror_facts.hpp"

#include "core/fs_error.hpp"
#include "support/recording_panel.hpp"
#include "ui/panel_writer.hpp"

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

namespace zembrill_test {
namespace {

using FileSync::EntryVerb;
using Fact = std::function<void(FileSync::MirrorProgress&)>;

FileSync::MirrorFigures figures(std::int64_t files_done, std::uint64_t bytes_done)
{
    FileSync::MirrorFigures figures;
    figures.files_planned = 4;
    figures.bytes_planned = 40;
    figures.files_done = files_done;
    figures.bytes_done = bytes_done;
    figures.bytes_written = bytes_done;
    return figures;
}

Fact measuring()
{
    return [](FileSync::MirrorProgress& progress) { progress.measuring(); };
}
Fact transferring()
{
    return [](FileSync::MirrorProgress& progress) { progress.transferring(figures(0, 0)); };
}
Fact step(EntryVerb verb, const std::string& name)
{
    return [=](FileSync::MirrorProgress& progress) {
        progress.entry(FileSync::EntryInHand{verb, "/l/" + name, "/r/" + name, 10});
    };
}
Fact done(std::int64_t files)
{
    return [=](FileSync::MirrorProgress& progress) {
        progress.figures(figures(files, 10 * static_cast<std::uint64_t>(files)));
    };
}
Fact left_out(const std::string& name)
{
    return [=](FileSync::MirrorProgress& progress) {
        progress.left_out(FileUtils::failure_at("/l/" + name, std::make_error_code(std::errc::permission_denied)));
    };
}

// What the panel shows: each element's last text, and the action line's colour.
std::map<std::string, std::string> shown(const RecordingPanel& panel)
{
    std::map<std::string, std::string> elements;
    std::string colour = "none";
    for (const RecordingPanel::Change& change : panel.changes()) {
        if (change.element == "flush") {
            continue;
        }
        elements[change.element] = change.text;
        if (change.colour) {
            colour = *change.colour == FileSync::TextColour::green ? "green" : "red";
        }
    }
    elements["action.colour"] = colour;
    return elements;
}

struct Shown {
    std::map<std::string, std::string> shown;
    std::string log;
    std::size_t left_out = 0;
};

// The facts worded as they come.
Shown worded_at_once(const std::vector<Fact>& facts)
{
    RecordingPanel panel;
    std::ostringstream log;
    PanelWriter writer(panel, &log);
    for (const Fact& fact : facts) {
        fact(writer);
    }
    return {shown(panel), log.str(), writer.left_out_entries().size()};
}

// The facts kept, and worded at a tick after every `every` of them and once at the end.
Shown worded_on_ticks(const std::vector<Fact>& facts, std::size_t every)
{
    RecordingPanel panel;
    std::ostringstream log;
    PanelWriter writer(panel, &log);
    MirrorFacts kept;
    for (std::size_t i = 0; i < facts.size(); ++i) {
        facts[i](kept);
        if ((i + 1) % every == 0) {
            kept.write_to(writer);
        }
    }
    kept.write_to(writer);
    return {shown(panel), log.str(), writer.left_out_entries().size()};
}

struct TickCase {
    const char* name;
    std::vector<Fact> facts;
};

void PrintTo(const TickCase& c, std::ostream* out) { *out << c.name; }

class TicksShowTheSame : public ::testing::TestWithParam<TickCase> {};

TEST_P(TicksShowTheSame, AsEveryFactWordedAsItCame)
{
    const TickCase& c = GetParam();
    const Shown expected = worded_at_once(c.facts);
    for (std::size_t every = 1; every <= c.facts.size(); ++every) {
        const Shown ticked = worded_on_ticks(c.facts, every);
        EXPECT_EQ(ticked.shown, expected.shown) << "a tick every " << every << " facts";
        EXPECT_EQ(ticked.log, expected.log) << "a tick every " << every << " facts";
        EXPECT_EQ(ticked.left_out, expected.left_out) << "a tick every " << every << " facts";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, TicksShowTheSame,
    ::testing::Values(
        TickCase{"Copies", {measuring(), transferring(), step(EntryVerb::copying, "a"), done(1),
                            step(EntryVerb::checking, "b"), done(2)}},
        // A deletion keeps the colour of the step before it.
        TickCase{"ADeletionAfterACopy", {measuring(), transferring(), step(EntryVerb::checking, "a"), done(1),
                                         step(EntryVerb::copying, "b"), done(2), step(EntryVerb::moving, "m"),
                                         step(EntryVerb::deleting, "x"),
                                         step(EntryVerb::deleting_folder, "y"), step(EntryVerb::versioning, "z")}},
        // Every entry left out is said and kept, whatever came between.
        TickCase{"EntriesLeftOut", {measuring(), transferring(), step(EntryVerb::copying, "a"), left_out("a"),
                                    step(EntryVerb::checking, "b"), done(1), left_out("c"), left_out("d"),
                                    step(EntryVerb::deleting, "x"), left_out("e")}},
        TickCase{"ALeftOutLast", {transferring(), step(EntryVerb::copying, "a"), done(1), left_out("b")}}),
    [](const ::testing::TestParamInfo<TickCase>& info) { return std::string(info.param.name); });

// Keeping a fact words nothing: the mirror's thread never writes a text.
TEST(MirrorFacts, KeepingAFactWordsNothingUntilTheTick)
{
    RecordingPanel panel;
    std::ostringstream log;
    PanelWriter writer(panel, &log);
    MirrorFacts kept;
    kept.write_to(writer);
    EXPECT_TRUE(panel.changes().empty()) << "nothing came: nothing is written";

    kept.transferring(figures(0, 0));
    kept.entry(FileSync::EntryInHand{EntryVerb::copying, "/l/a", "/r/a", 10});
    kept.figures(figures(1, 10));
    kept.left_out(FileUtils::failure_at("/l/b", std::make_error_code(std::errc::permission_denied)));
    EXPECT_TRUE(panel.changes().empty());
    EXPECT_EQ(log.str(), "");

    kept.write_to(writer);
    EXPECT_EQ(panel.last("status"), "Transferring files...");
    EXPECT_EQ(panel.last("files.value"), "1");
    EXPECT_EQ(log.str(), "Skipped: /l/b\n");
    const std::size_t changes = panel.changes().size();
    kept.write_to(writer);
    EXPECT_EQ(panel.changes().size(), changes) << "what was worded is not worded again";
}

} // namespace
} // namespace zembrill_test
