// SPDX-License-Identifier: Apache-2.0
// The window's texts for what a mirror and a count tell: each fact, handed
// to the writer as the engine hands it over, and the panel as a run leaves it.
#include "ui/panel_writer.hpp"

#include "core/fs_error.hpp"
#include "support/recording_panel.hpp"

#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace zembrill_test {
namespace {

using FileSync::EntryVerb;

std::string statistics(const char* transferred, const char* total, int done, int maximum, const char* write_speed,
                       const char* read_rate)
{
    return std::string("Taille totale: ") + transferred + "/" + total + "\nFichiers totaux: " + std::to_string(done) +
           "/" + std::to_string(maximum) + " fichiers\n\nVitesse d'écriture: " + write_speed +
           "/s\nVitesse de lecture: " + read_rate + " fichiers/s";
}

std::string copy_line(const char* verb, const std::string& source, const char* size, const std::string& destination)
{
    return std::string(verb) + " " + source + " (" + size + ")\n   \u2514> " + destination;
}

FileSync::MirrorFigures planned(std::int64_t files, std::uint64_t bytes)
{
    FileSync::MirrorFigures figures;
    figures.files_planned = files;
    figures.bytes_planned = bytes;
    return figures;
}

FileSync::EntryInHand entry(EntryVerb verb, const std::string& source, std::uint64_t size,
                            const std::string& destination)
{
    return FileSync::EntryInHand{verb, source, destination, size};
}

FileSync::MirrorResult completed()
{
    FileSync::MirrorResult result;
    result.completed = true;
    return result;
}

class PanelWriterTest : public ::testing::Test {
protected:
    RecordingPanel panel_;
    std::ostringstream log_;
    PanelWriter writer_{panel_, &log_};
};

TEST_F(PanelWriterTest, AFolderRunShowsEachStepInOrderAndEndsAtRest)
{
    writer_.measuring();
    writer_.transferring(planned(1, 3));
    writer_.entry(entry(EntryVerb::copying, "/l/Photos/a.txt", 3, "/r/Photos/./a.txt"));
    FileSync::MirrorFigures done = planned(1, 3);
    done.files_done = 1;
    done.bytes_done = 3;
    done.bytes_written = 3;
    done.write_seconds = 0.5;
    writer_.figures(done);

    EXPECT_TRUE(writer_.mirror_ended(completed())) << "the lists are looked at again";
    EXPECT_EQ(change_lines(panel_, true),
              (std::vector<std::string>{
                  "status=Calculating directory size...",
                  "flush=",
                  "status=Transferring files...",
                  "files.value=0",
                  "size.value=0",
                  "files.maximum=1",
                  "size.maximum=3",
                  "flush=",
                  // The user sees the line before the copy starts.
                  "action/red=" + copy_line("Copying", "/l/Photos/a.txt", "3.0o", "/r/Photos/./a.txt"),
                  "flush=",
                  // 3 bytes in 1 + 0.5 seconds.
                  "statistics=" + statistics("3.0o", "3.0o", 1, 1, "2.0o", "0.00"),
                  "files.value=1",
                  "size.value=3",
                  "flush=",
                  "status=A l'arrêt",
                  "action=\n",
                  "statistics=\n\n\n\n",
                  "files.value=0",
                  "size.value=0",
                  "flush=",
              }));
    EXPECT_EQ(log_.str(), "");
}

// A single file as the item: only the copy step's line; nothing to reset.
TEST_F(PanelWriterTest, ASingleFileShowsOnlyItsStep)
{
    writer_.entry(entry(EntryVerb::checking, "/l/a.txt", 5, "/r/a.txt"));
    writer_.entry(entry(EntryVerb::copying, "/l/b.txt", 2048, "/r/b.txt"));

    EXPECT_TRUE(writer_.mirror_ended(completed()));
    EXPECT_EQ(change_lines(panel_, true), (std::vector<std::string>{
                                              "action/green=" + copy_line("Checking", "/l/a.txt", "5.0o", "/r/a.txt"),
                                              "action/red=" + copy_line("Copying", "/l/b.txt", "2.0Ko", "/r/b.txt"),
                                              "flush=",
                                          }));
}

TEST_F(PanelWriterTest, ChecksShowTheReadRateAndTheMirrorsOwnFileTotal)
{
    // Whatever a count left on the bar, the mirror's total replaces it.
    panel_.set_bar_maximum(FileSync::ProgressBar::files, 7);
    writer_.transferring(planned(3, 9));
    const double check_seconds[] = {0.25, 0.375, 0.5};
    for (int file = 1; file <= 3; ++file) {
        FileSync::MirrorFigures figures = planned(3, 9);
        figures.files_done = file;
        figures.bytes_done = 3 * static_cast<std::uint64_t>(file);
        figures.files_checked = file;
        figures.check_seconds = check_seconds[file - 1];
        writer_.figures(figures);
    }
    writer_.mirror_ended(completed());

    EXPECT_EQ(panel_.texts("statistics"), (std::vector<std::string>{
                                              statistics("3.0o", "9.0o", 1, 3, "--.-", "0.80"),
                                              statistics("6.0o", "9.0o", 2, 3, "--.-", "1.45"),
                                              statistics("9.0o", "9.0o", 3, 3, "--.-", "2.00"),
                                              "\n\n\n\n",
                                          }));
    EXPECT_EQ(panel_.texts("files.maximum"), (std::vector<std::string>{"7", "3"}));
    EXPECT_EQ(panel_.bar_maximum(FileSync::ProgressBar::files), 3);
}

TEST_F(PanelWriterTest, DeletionsAndMovesIntoTheVersionsHaveALineEach)
{
    writer_.entry(entry(EntryVerb::deleting, "", 0, "/r/Photos/extra.txt"));
    writer_.entry(entry(EntryVerb::deleting_folder, "", 0, "/r/Photos/old"));
    writer_.entry(entry(EntryVerb::versioning, "", 0, "/r/Photos/gone.txt"));

    EXPECT_EQ(change_lines(panel_, true), (std::vector<std::string>{
                                              "action=Deleting /r/Photos/extra.txt",
                                              "flush=",
                                              "action=Deleting directory /r/Photos/old",
                                              "flush=",
                                              "action=Versioning /r/Photos/gone.txt",
                                              "flush=",
                                          }));
}

// An empty left folder: the totals are nothing, no figures come, and the
// panel still ends at rest.
TEST_F(PanelWriterTest, ARunWithNothingToCopyStillEndsAtRest)
{
    writer_.measuring();
    writer_.transferring(planned(0, 0));
    writer_.entry(entry(EntryVerb::deleting, "", 0, "/r/Photos/extra.txt"));

    EXPECT_TRUE(writer_.mirror_ended(completed()));
    EXPECT_EQ(panel_.texts("status"),
              (std::vector<std::string>{"Calculating directory size...", "Transferring files...", "A l'arrêt"}));
    EXPECT_EQ(panel_.texts("size.maximum"), std::vector<std::string>{"0"});
    EXPECT_EQ(panel_.texts("statistics"), std::vector<std::string>{"\n\n\n\n"});
    EXPECT_EQ(panel_.last("action"), "\n");
}

// An entry left out is said at once and logged; the run's end keeps the
// last one in sight.
TEST_F(PanelWriterTest, AnEntryLeftOutStaysInSightAtTheEnd)
{
    const std::string source = "/l/Photos/big.bin";
#ifdef _WIN32
    const std::error_code full_disk(ERROR_DISK_FULL, std::system_category());
#else
    const std::error_code full_disk = std::make_error_code(std::errc::no_space_on_device);
#endif
    writer_.transferring(planned(1, 1));
    writer_.left_out(FileUtils::failure_at(source, full_disk));
    FileSync::MirrorResult result = completed();
    result.last_left_out = writer_.left_out_entries().back();

    EXPECT_TRUE(writer_.mirror_ended(result));
    EXPECT_EQ(log_.str(), "Skipped: " + source + "\n");
    const std::vector<std::string> actions = panel_.texts("action");
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].rfind("Error with " + source + "\nNo more disk space to copy (", 0), 0U) << actions[0];
    EXPECT_NE(actions[0].find(full_disk.message()), std::string::npos);
    EXPECT_EQ(actions[1], actions[0]);
    EXPECT_EQ(panel_.last("status"), "A l'arrêt");
}

struct EndCase {
    const char* name;
    bool completed;
    bool refused;
    FileUtils::Failure failure;
    std::vector<std::string> changes; // after the transfer's own
    bool looks_again;                 // the lists are looked at again
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class RunEnds : public PanelWriterTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(RunEnds, LeaveThePanelAsTheyEnded)
{
    const EndCase& c = GetParam();
    writer_.transferring(planned(2, 2));
    const std::size_t before = change_lines(panel_).size();
    FileSync::MirrorResult result;
    result.completed = c.completed;
    result.refused = c.refused;
    result.failure = c.failure;

    EXPECT_EQ(writer_.mirror_ended(result), c.looks_again);
    const std::vector<std::string> lines = change_lines(panel_);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()), c.changes);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, RunEnds,
    ::testing::Values(
        // A stop on request: the panel stays as it was, the transfer in sight.
        EndCase{"Stopped", false, false, {}, {}, false},
        // Refused before any write: its sentence, at rest, nothing to look at again.
        EndCase{"Refused",
                false,
                true,
                FileUtils::failure_at("/usb", FileUtils::RunErrc::copy_missing),
                {"action=The copy folder /usb is not there: is its drive plugged in?", "status=A l'arrêt"},
                false},
        // Failed part way: what it wrote is looked at again.
        EndCase{"Failed",
                false,
                false,
                FileUtils::failure_at("/usb", FileUtils::RunErrc::copy_changed),
                {"action=Error with /usb\nThe copy folder is no longer the one this run started from (was its "
                 "drive removed?): what this run copied may not be on it",
                 "status=A l'arrêt"},
                true}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// A refusal judged from the run's figures says them.
TEST_F(PanelWriterTest, ARefusalForWantOfRoomSaysBothFigures)
{
    FileSync::MirrorResult result;
    result.refused = true;
    result.failure = FileUtils::failure_at("/usb/Photos", FileUtils::RunErrc::not_enough_space);
    result.planned_change.bytes_to_write = 5 * 1024 * 1024;
    result.planned_change.bytes_free = 4 * 1024 * 1024;

    EXPECT_FALSE(writer_.mirror_ended(result));
    EXPECT_EQ(panel_.last("action"), "Not enough space on the copy drive: 5.0Mo needed, 4.0Mo free");
    EXPECT_EQ(panel_.last("status"), "A l'arrêt");
}

TEST_F(PanelWriterTest, ACountShowsItsFiguresThenItsSummaryAtRest)
{
    writer_.counting();
    FileSync::CountResult so_far;
    so_far.match_correct = 1;
    so_far.non_match = 1;
    so_far.non_match_size = 1;
    writer_.counted(so_far);
    FileSync::CountResult result;
    result.match_correct = 1;
    result.match_correct_size = 5;
    result.match_incorrect = 2;
    result.match_incorrect_size = 2048;
    writer_.count_ended(result);

    const std::string first = "1 fichiers présents et à jour (--.-)\n0 fichiers présents et non à jour (--.-)\n"
                              "1 fichiers non présents (1.0o)";
    const std::string last = "1 fichiers présents et à jour (5.0o)\n2 fichiers présents et non à jour (2.0Ko)\n"
                             "0 fichiers non présents (--.-)";
    // The status line comes back before the final summary is set and shown.
    EXPECT_EQ(change_lines(panel_, true), (std::vector<std::string>{
                                              "status=Comparaison en cours...",
                                              "flush=",
                                              "summary=" + first,
                                              "files.maximum=2",
                                              "flush=",
                                              "status=A l'arrêt",
                                              "summary=" + last,
                                              "flush=",
                                          }));
}

TEST_F(PanelWriterTest, ASupersededCountChangesNothingAtItsEnd)
{
    FileSync::CountResult result;
    result.match_correct = 3;
    result.superseded = true;

    writer_.count_ended(result);

    EXPECT_TRUE(panel_.changes().empty());
}

} // namespace
} // namespace zembrill_test
