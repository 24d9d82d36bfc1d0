// SPDX-License-Identifier: Apache-2.0
// A long file in the mirror: its bytes show while it is copied, and a stop
// "now" ends its copy part way with the old copy whole.
#include "engine/file_copy.hpp"
#include "mirror_fixture.hpp"

#include <cstdio>
#include <fstream>
#include <stop_token>

#include <gtest/gtest.h>

namespace zembrill_test {
namespace {

constexpr std::uint64_t big_size = std::uint64_t{200} << 20;

class CopyProgressTest : public MirrorTest {
protected:
    // A file of `size` bytes of data (no holes), written quickly.
    void write_data(const std::string& relative, std::uint64_t size) const
    {
        std::ofstream out(FileUtils::to_path(path(relative)), std::ios::binary);
        const std::string block(std::size_t{1} << 20, 'v');
        for (std::uint64_t written = 0; written < size; written += block.size()) {
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }

    // The bytes done, as the figures told them, in order.
    std::vector<std::uint64_t> byte_values() const
    {
        std::vector<std::uint64_t> values;
        for (const FileSync::MirrorFigures& figures : progress_.figures_told()) {
            values.push_back(figures.bytes_done);
        }
        return values;
    }
};

TEST_F(CopyProgressTest, TheByteFiguresMoveInsideOneLargeFile)
{
    build("left", {{"Films/"}});
    write_data("left/Films/video.mkv", big_size);
    const FileSync::MirrorResult result = mirror("Films");
    ASSERT_TRUE(result.completed) << fact_text(progress_);
    EXPECT_EQ(std::filesystem::file_size(FileUtils::to_path(right("Films/video.mkv"))), big_size);
    // Between the start (0) and the end (the whole file), the bytes done
    // moved stretch by stretch, never back.
    std::vector<std::uint64_t> inside;
    for (const std::uint64_t value : byte_values()) {
        if (value > 0 && value < big_size) {
            EXPECT_TRUE(inside.empty() || value > inside.back()) << value;
            inside.push_back(value);
        }
    }
    EXPECT_GE(inside.size(), big_size / FileSync::copy_stretch / 2) << "the bar stood still during the copy";
    // The figures inside the file count its bytes written too (the write speed).
    int written_inside = 0;
    for (const FileSync::MirrorFigures& figures : progress_.figures_told()) {
        if (figures.bytes_done > 0 && figures.bytes_done < big_size && figures.bytes_written == figures.bytes_done) {
            ++written_inside;
        }
    }
    EXPECT_GE(written_inside, 2);
    EXPECT_EQ(byte_values().back(), big_size); // the last figures: the whole file
}

// What the second Ctrl+C asks: the copy in hand stops part way, its
// temporary file goes, and the earlier copy stays whole.
TEST_F(CopyProgressTest, AStopNowEndsTheCopyInHand)
{
    build("left", {{"Films/"}});
    write_data("left/Films/video.mkv", big_size);
    build("right", {{"Films/"}, {"Films/video.mkv", 1000}});
    std::stop_source now;
    progress_.hook = [&](const RecordedProgress::Fact& fact) {
        if (fact.kind == RecordedProgress::Kind::figures && fact.figures.bytes_done > 0) {
            now.request_stop(); // part way through the file: its bytes are moving
        }
    };
    FileSync::MirrorOptions options;
    options.stop_now = now.get_token();
    const FileSync::MirrorResult result = mirror_of(left("Films"), right("Films"), options);
    EXPECT_TRUE(now.stop_requested());
    EXPECT_FALSE(result.completed);
    EXPECT_EQ(result.files_copied, 0);
    EXPECT_EQ(result.files_skipped, 0); // stopped, not skipped
    EXPECT_TRUE(progress_.left_out().empty()) << fact_text(progress_);
    EXPECT_EQ(names_in("right/Films"), std::vector<std::string>{"video.mkv"});
    EXPECT_TRUE(read_file("right/Films/video.mkv") == std::string(1000, 'x')) << "the earlier copy is not whole";
}

} // namespace
} // namespace zembrill_test
