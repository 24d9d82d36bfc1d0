// SPDX-License-Identifier: Apache-2.0
#include "cli/progress_line.hpp"
#include "cli/progress_panel.hpp"
#include "cli/text_width.hpp"
#include "cli_fixture.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <streambuf>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zembrill_test {
namespace {

using Cli::columns;
using Cli::Progress;
using Cli::progress_line;

TEST(TextWidth, CountsColumnsNotBytes)
{
    EXPECT_EQ(columns("abc"), 3U);
    EXPECT_EQ(columns("caf\xC3\xA9"), 4U);            // é: two bytes, one column
    EXPECT_EQ(columns("e\xCC\x81"), 1U);              // e + combining acute
    EXPECT_EQ(columns("\xF0\x9F\x98\x80!"), 3U);      // U+1F600 is wide
    EXPECT_EQ(columns("\xE6\x97\xA5\xE6\x9C\xAC"), 4U); // 日本
    // The literal is in two pieces because \xFFb would be read as one hexadecimal escape.
    EXPECT_EQ(columns("a\xFF" "b"), 3U);              // a stray byte counts one
}

TEST(TextWidth, KeepsTheEndWithoutSplittingACharacter)
{
    // The dots count towards the width. With 11 columns, three go to the dots and eight to
    // "/img.jpg"; with 10, the slash no longer fits.
    EXPECT_EQ(Cli::keep_end("short", 10), "short");
    EXPECT_EQ(Cli::keep_end("/home/user/photos/img.jpg", 11), ".../img.jpg");
    EXPECT_EQ(Cli::keep_end("/home/user/photos/img.jpg", 10), "...img.jpg");
    // Seven columns have to fit in six: three dots and three accented letters, nine bytes in all.
    EXPECT_EQ(Cli::keep_end("aaaa\xC3\xA9\xC3\xA9\xC3\xA9", 6), "...\xC3\xA9\xC3\xA9\xC3\xA9");
    // A wide character that would pass the width is left out whole.
    EXPECT_EQ(Cli::keep_end("xxxx\xF0\x9F\x98\x80y", 5), "...y");
    // Too narrow even for three dots, so the dots themselves are cut.
    EXPECT_EQ(Cli::keep_end("abcdef", 2), "..");
    // Each character takes two columns: the first fits in three, the second would need a fourth.
    EXPECT_EQ(Cli::keep_start("\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 3), "\xF0\x9F\x98\x80");
}

// A progress state and the width of the terminal, against the line drawn.
struct LineCase {
    const char* name;
    Progress progress;
    std::size_t width;
    std::string line;
};

// Figures that print as 3.0Mo of 10.0Mo at 1.0Mo/s. A total of 0 means the number of files is not
// known, and the line then shows the count done alone.
Progress transfer(std::string action, std::int64_t total = 3400)
{
    Progress progress;
    progress.transferring = true;
    progress.files_done = 120;
    progress.files_total = total;
    progress.bytes_done = 3 * 1024 * 1024;
    progress.bytes_total = 10 * 1024 * 1024;
    progress.bytes_per_second = 1024 * 1024;
    progress.action = std::move(action);
    return progress;
}

// Leaves the transfer figures at their defaults, so the line is made of the phase text and, if
// asked, the stop notice before it.
Progress phase(std::string text, bool stopping = false)
{
    Progress progress;
    progress.phase = std::move(text);
    progress.stopping = stopping;
    return progress;
}

// The action has a second line naming the target, and only the first may reach the progress line.
// This must stay above line_cases, which copies it during static initialisation, in order of
// definition.
const std::string copying = "Copying /data/photos/2019/holiday/img_0001.jpg (1.5Mo)\n   \u2514> /backup/./img_0001.jpg";

// The figures with their gaps take 39 columns, "Copying " and " (1.5Mo)" 16 more. At width 60, 59
// columns are usable, which leaves 4 for the path: "...g". At 72 there are 16, just enough for
// ".../img_0001.jpg". At 45 only 5 are left for the whole action, so it is dropped, and at 12 the
// figures themselves are cut to 11.
const LineCase line_cases[] = {
    {"figures_and_action", transfer(copying), 200,
     "files 120/3400  3.0Mo/10.0Mo  1.0Mo/s  Copying /data/photos/2019/holiday/img_0001.jpg (1.5Mo)"},
    {"path_gives_way_from_its_start", transfer(copying), 60,
     "files 120/3400  3.0Mo/10.0Mo  1.0Mo/s  Copying ...g (1.5Mo)"},
    {"name_end_kept", transfer(copying), 72,
     "files 120/3400  3.0Mo/10.0Mo  1.0Mo/s  Copying .../img_0001.jpg (1.5Mo)"},
    {"no_room_for_the_action", transfer(copying), 45, "files 120/3400  3.0Mo/10.0Mo  1.0Mo/s"},
    {"figures_cut_on_a_narrow_terminal", transfer(copying), 12, "files 120/3"},
    {"total_unknown", transfer("", 0), 80, "files 120  3.0Mo/10.0Mo  1.0Mo/s"},
    {"phase_before_the_transfer", phase("Calculating directory size..."), 80, "Calculating directory size..."},
    {"stopping", phase("counting: 5 entries", true), 80,
     "stopping after the file in hand...  counting: 5 entries"},
};

// Keeps failure reports to the case name instead of the bytes of the struct.
std::ostream& operator<<(std::ostream& stream, const LineCase& c)
{
    return stream << c.name;
}

class ProgressLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ProgressLine, FitsTheTerminal)
{
    const LineCase& c = GetParam();
    const std::string line = progress_line(c.progress, c.width);
    EXPECT_EQ(line, c.line);
    EXPECT_LT(columns(line), c.width); // the last column is never written
}

INSTANTIATE_TEST_SUITE_P(Cli, ProgressLine, ::testing::ValuesIn(line_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A panel drawing on a stream, with a clock the test moves.
class PanelTest : public ::testing::Test {
protected:
    // The clock captures the fixture and reads now_ at each call, so time stands still until a
    // test moves it. The panel is returned without a copy or a move, and must not outlive the
    // fixture.
    Cli::ProgressPanel make(bool draws, Cli::ProgressPanel::Mode mode = Cli::ProgressPanel::Mode::mirror)
    {
        Cli::ProgressPanel::Settings settings;
        // A null stream is how a panel is told that there is no terminal.
        settings.draw_to = draws ? &screen_ : nullptr;
        settings.width = 80;
        settings.clock = [this] { return now_; };
        settings.mode = mode;
        return Cli::ProgressPanel(settings);
    }

    std::ostringstream screen_;
    double now_ = 100;
};

TEST_F(PanelTest, RedrawsInPlaceAtMostTenTimesASecond)
{
    Cli::ProgressPanel panel = make(true);
    panel.measuring();
    // The first change is drawn at once, as no earlier drawing holds it back.
    EXPECT_EQ(screen_.str(), "\rCalculating directory size...");
    FileSync::MirrorFigures figures;
    figures.bytes_planned = 2048;
    panel.transferring(figures);
    panel.entry({FileSync::EntryVerb::copying, "/a/b.txt", "/b/b.txt", 1024});
    EXPECT_EQ(screen_.str(), "\rCalculating directory size..."); // 0 s later: not yet
    now_ += 0.5;
    figures.bytes_done = 1024;
    panel.figures(figures);
    // 1024 bytes in the half second since the transfer began make 2.0Ko/s. No total of files was
    // given, hence "files 0" alone.
    const std::string second = "files 0  1.0Ko/2.0Ko  2.0Ko/s  Copying /a/b.txt (1.0Ko)";
    EXPECT_EQ(screen_.str(), "\rCalculating directory size...\r" + second);
    now_ += 0.5;
    panel.entry({FileSync::EntryVerb::deleting, {}, "/b/c", 0});
    // Shorter than the line before: blanks cover what is left of it.
    const std::string third = "files 0  1.0Ko/2.0Ko  1.0Ko/s  Deleting /b/c";
    // The second line has 55 columns and the third 44, so 11 blanks follow. The rate has halved
    // because the same 1024 bytes are now spread over a whole second.
    EXPECT_EQ(screen_.str(), "\rCalculating directory size...\r" + second + "\r" + third +
                                 std::string(second.size() - third.size(), ' '));
    EXPECT_EQ(screen_.str().find('\n'), std::string::npos);
}

// A change dropped by the ten-a-second limit is drawn at the next tick:
// the line never stays on a file the run has left.
TEST_F(PanelTest, ADroppedChangeIsDrawnAtTheNextTick)
{
    Cli::ProgressPanel panel = make(true);
    panel.measuring();
    now_ += 0.5;
    // The sizes are shifted by 20 bits, so 200 is printed as 200.0Mo and 1536 as 1.5Go.
    panel.entry({FileSync::EntryVerb::copying, "/a/part 3.mkv", "/b/part 3.mkv", 200 << 20});
    panel.entry({FileSync::EntryVerb::copying, "/a/film.mkv", "/b/film.mkv", 1536 << 20}); // too soon: dropped
    const std::string first =
        "\rCalculating directory size...\rCalculating directory size...  Copying /a/part 3.mkv (200.0Mo)";
    EXPECT_EQ(screen_.str(), first);
    panel.tick(); // still too soon
    EXPECT_EQ(screen_.str(), first);
    // A quarter of a second after the last drawing is past the tenth that must separate two.
    now_ += 0.25;
    panel.tick();
    // The new text is four columns shorter than the one it replaces, hence the four blanks.
    const std::string second = "\rCalculating directory size...  Copying /a/film.mkv (1.5Go)    ";
    EXPECT_EQ(screen_.str(), first + second);
    now_ += 1;
    panel.tick(); // nothing new: nothing drawn
    EXPECT_EQ(screen_.str(), first + second);
}

// The first Ctrl+C of a mirror is told at once, while the file in hand is
// still being copied (no change reaches the panel meanwhile).
TEST_F(PanelTest, AStopIsToldAtOnce)
{
    // With no buffer of its own, the stream hands over each character through overflow(). The
    // mutex lets the panel write from another thread while the test waits on the text.
    struct Told : std::streambuf {
        std::mutex mutex;
        std::condition_variable changed;
        std::string text;
        int overflow(int c) override
        {
            {
                // The lock ends before the notification, so the woken test can take the mutex
                // straight away.
                const std::lock_guard lock(mutex);
                text.push_back(static_cast<char>(c));
            }
            changed.notify_all();
            return c;
        }
    } told;
    std::ostream notices(&told);
    std::stop_source stop;
    Cli::ProgressPanel::Settings settings;
    settings.stop = stop.get_token();
    settings.notices_to = &notices;
    // The test never calls tick() itself, so the panel has to notice the stop on its own.
    settings.ticking = true;
    // Declared last and so destroyed first, while the stream, its buffer and the mutex it may
    // still be using exist.
    Cli::ProgressPanel panel(settings);
    panel.entry({FileSync::EntryVerb::copying, "/a/film.mkv", "/b/film.mkv", 1536 << 20});
    stop.request_stop();
    std::unique_lock lock(told.mutex);
    // The predicate is checked before waiting, so a notice written before this point is not
    // missed. Ten seconds is only the limit after which the test fails.
    EXPECT_TRUE(told.changed.wait_for(lock, std::chrono::seconds(10), [&] {
        return told.text == std::string(Cli::stop_notice) + "\n";
    })) << told.text;
}

TEST_F(PanelTest, OtherOutputTakesTheLineOffFirst)
{
    Cli::ProgressPanel panel = make(true);
    panel.listing("working", 0);
    std::ostringstream out;
    panel.print(out, "result\n");
    // Seven blanks cover "working", and the last "\r" leaves the cursor at the start for whatever
    // is printed next.
    EXPECT_EQ(screen_.str(), "\rworking\r       \r");
    EXPECT_EQ(out.str(), "result\n");
    // The clock has not moved since "working", so the ten-a-second limit would have dropped this
    // had print() not lifted it.
    panel.listing("back", 0);
    EXPECT_EQ(screen_.str(), "\rworking\r       \r\rback"); // at once, not throttled
    panel.finish();
    // After finish() the panel ignores changes; the four blanks that end the expected text only
    // cover "back".
    panel.listing("after the end", 0);
    EXPECT_EQ(screen_.str(), "\rworking\r       \r\rback\r    \r");
}

TEST_F(PanelTest, DrawsNothingOffATerminal)
{
    Cli::ProgressPanel panel = make(false);
    panel.listing("working", 7);
    panel.measuring();
    std::ostringstream out;
    panel.print(out, "line\n");
    panel.finish();
    EXPECT_EQ(screen_.str(), "");
    EXPECT_EQ(out.str(), "line\n");
    // The count given to listing() is kept even when nothing is drawn, and measuring() does not
    // clear it.
    EXPECT_EQ(panel.files_known(), 7);
}

TEST_F(PanelTest, EndOfARunKeepsTheLineInEnglish)
{
    Cli::ProgressPanel panel = make(true);
    panel.measuring();
    now_ += 0.5;
    // The message takes the place of an action after the phase, and leaves the phase itself as it
    // was.
    panel.left_out(FileUtils::failure_at("a", FileUtils::RunErrc::same_folder, "b"));
    EXPECT_EQ(panel.snapshot().phase, "Calculating directory size...");
    EXPECT_EQ(screen_.str(), "\rCalculating directory size...\rCalculating directory size...  "
                             "Not mirrored: a and b are the same folder");
}

TEST_F(PanelTest, CountShowsItsEntries)
{
    Cli::ProgressPanel panel = make(true, Cli::ProgressPanel::Mode::count);
    FileSync::CountResult so_far;
    so_far.match_correct = 100;
    so_far.non_match = 24;
    panel.counted(so_far);
    // The number shown is the sum of the result's categories: 100 + 24 = 124.
    EXPECT_EQ(screen_.str(), "\rcounting: 124 entries");
}

// The line says at once that a stop was asked for.
TEST_F(PanelTest, AStopRequestShowsOnTheLine)
{
    std::stop_source stop;
    Cli::ProgressPanel::Settings settings;
    settings.stop = stop.get_token();
    Cli::ProgressPanel panel(settings);
    EXPECT_FALSE(panel.snapshot().stopping);
    // No change is sent to the panel between the two snapshots, so the second has to read the stop
    // token itself.
    stop.request_stop();
    EXPECT_TRUE(panel.snapshot().stopping);
}

// Through the whole command: the line is drawn on standard error on a
// terminal only, never with --quiet, and never reaches standard output.
TEST_F(CliTest, ProgressOnlyOnATerminal)
{
    struct Run {
        std::vector<std::string> arguments;
        bool terminal;
        bool drawn;
    };
    // The rows run in order within one test, so the fixture is not set up again between them.
    for (const Run& c : {Run{{"mirror", "{left}", "{drifted}"}, true, true},
                         Run{{"mirror", "{left}", "{same}", "--quiet"}, true, false},
                         Run{{"mirror", "{left}", "{right}"}, false, false},
                         Run{{"count", "{left}", "{same}"}, true, true},
                         Run{{"count", "{left}", "{same}"}, false, false}}) {
        const CliRun result = run(c.arguments, c.terminal);
        // Every drawing starts with "\r", so finding one on standard error means that the line was
        // drawn.
        EXPECT_EQ(result.err.find('\r') != std::string::npos, c.drawn) << c.arguments[0] << ": " << result.err;
        EXPECT_EQ(result.out.find('\r'), std::string::npos);
        // Whatever was drawn is blanked before the run ends.
        EXPECT_TRUE(result.err.empty() || result.err.back() == '\r') << result.err;
    }
}

} // namespace
} // namespace zembrill_test
