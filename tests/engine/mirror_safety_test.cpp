// How the mirror behaves when the trees do not hold still or do not let it
// write: what it refuses to delete, what a failure leaves, and how it stops.
#include "engine/mirror_fixture.hpp"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mount.h>
#endif

namespace zembrill_test {
namespace {

namespace fs = std::filesystem;

std::string system_text(std::errc error)
{
    return std::make_error_code(error).message();
}

// The system's words for a path that runs through a file: Windows says the
// path is not found, in its own words when copying and in the C runtime's
// when creating a folder.
std::string through_a_file_when_copying()
{
#ifdef _WIN32
    return std::system_category().message(ERROR_PATH_NOT_FOUND);
#else
    return system_text(std::errc::not_a_directory);
#endif
}

std::string through_a_file_when_creating()
{
#ifdef _WIN32
    return system_text(std::errc::no_such_file_or_directory);
#else
    return system_text(std::errc::not_a_directory);
#endif
}

bool starts_with(const std::string& text, const std::string& prefix)
{
    return text.rfind(prefix, 0) == 0;
}

class MirrorSafetyTest : public MirrorTest {
protected:
    // Symbolic links need a privilege on some systems: skip where refused.
    bool link(const std::string& target, const std::string& relative, bool folder)
    {
        std::error_code error;
        const fs::path at = FileUtils::to_path(path(relative));
        fs::create_directories(at.parent_path());
        if (folder) {
            fs::create_directory_symlink(FileUtils::to_path(path(target)), at, error);
        } else {
            fs::create_symlink(FileUtils::to_path(path(target)), at, error);
        }
        return !error;
    }
};

TEST_F(MirrorSafetyTest, LeftLinkToFolderGivesAPlainFolderTrimmedToTheTarget)
{
    build("outside", {{"t.txt", 3}, {"u.txt", 4}});
    build("right", {{"Photos/link/t.txt", 3}, {"Photos/link/stale.txt", 5}});
    if (!link("outside", "left/Photos/link", true) || !link("outside", "left/Photos/fresh", true)) {
        GTEST_SKIP() << "symbolic links not allowed here";
    }

    EXPECT_TRUE(mirror("Photos/").completed);

    for (const char* name : {"right/Photos/link", "right/Photos/fresh"}) {
        const fs::file_status status = fs::symlink_status(FileUtils::to_path(path(name)));
        EXPECT_TRUE(fs::is_directory(status)) << name;
    }
    // Nothing below a link is copied, but what the linked folder lacks goes.
    EXPECT_TRUE(names_in("right/Photos/fresh").empty());
    EXPECT_EQ(names_in("right/Photos/link"), std::vector<std::string>{"t.txt"});
    EXPECT_EQ(names_in("outside"), (std::vector<std::string>{"t.txt", "u.txt"}));
}

TEST_F(MirrorSafetyTest, DeletesRightLinksAsLinks)
{
    build("outside", {{"precious.txt", 7}, {"inner/kept.txt", 2}});
    build("left", {{"Photos/keep.txt", 1}});
    build("right", {{"Photos/keep.txt", 1}, {"Photos/old/a.txt", 1}});
    if (!link("outside", "right/Photos/out", true) || !link("outside/precious.txt", "right/Photos/file_link", false) ||
        !link("outside/inner", "right/Photos/old/inner", true)) {
        GTEST_SKIP() << "symbolic links not allowed here";
    }

    const FileSync::MirrorResult result = mirror("Photos/");

    EXPECT_TRUE(result.completed);
    EXPECT_EQ(names_in("right/Photos"), std::vector<std::string>{"keep.txt"});
    EXPECT_EQ(names_in("outside"), (std::vector<std::string>{"inner", "precious.txt"}));
    EXPECT_EQ(read_file("outside/precious.txt"), std::string(7, 'x'));
    EXPECT_EQ(names_in("outside/inner"), std::vector<std::string>{"kept.txt"});
    const auto deleted = actions_starting("Deleting");
    EXPECT_EQ(deleted.size(), 3u);
    EXPECT_EQ(deleted.front(), "Deleting " + joined({right("Photos/"), "file_link"}));
}

// A link to a file is copied as the file it names; the tree's measure leaves
// it out, so the bytes handled can pass the total shown.
TEST_F(MirrorSafetyTest, LeftLinkToFileIsCopiedButNotMeasured)
{
    write_file("left/Photos/a.txt", 3, 'l');
    if (!link("left/Photos/a.txt", "left/Photos/b.txt", false)) {
        GTEST_SKIP() << "symbolic links not allowed here";
    }

    EXPECT_EQ(mirror("Photos/").files_copied, 2);

    EXPECT_EQ(panel_.texts("size.maximum"), std::vector<std::string>{"3"});
    EXPECT_NE(panel_.texts("statistics").at(1).find("Taille totale: 6.0o/3.0o\n"), std::string::npos);
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(FileUtils::to_path(path("right/Photos/b.txt")))));
    EXPECT_EQ(read_file("right/Photos/b.txt"), "lll");
}

// The left item vanishes once the copy pass is over (a drive unplugged): an
// unreadable left folder proves nothing absent, so nothing is deleted.
TEST_F(MirrorSafetyTest, NothingDeletedWhenTheLeftVanishesBetweenThePasses)
{
    build("left", {{"Photos/a.txt", 3}, {"Photos/sub/b.txt", 4}});
    build("right", {{"Photos/extra.txt", 5}, {"Photos/sub/old.txt", 6}, {"Photos/gone/c.txt", 1}});
    bool removed = false;
    panel_.hook = [&](const std::string& element, const std::string& text) {
        // The second file's bar value is the last step of the copy pass.
        if (element == "files.value" && text == "2" && !removed) {
            fs::remove_all(FileUtils::to_path(path("left/Photos")));
            removed = true;
        }
    };

    const FileSync::MirrorResult result = mirror("Photos/");

    ASSERT_TRUE(removed);
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.entries_deleted, 0);
    EXPECT_TRUE(actions_starting("Deleting").empty());
    EXPECT_EQ(names_in("right/Photos"), (std::vector<std::string>{"a.txt", "extra.txt", "gone", "sub"}));
    EXPECT_EQ(names_in("right/Photos/sub"), (std::vector<std::string>{"b.txt", "old.txt"}));
    EXPECT_EQ(panel_.last("status"), "A l'arrêt");
}

// The same run says so: a run that could not check the left side never ends
// looking clean.
TEST_F(MirrorSafetyTest, AnUnlistableLeftFolderIsReportedAtTheEnd)
{
    build("left", {{"Photos/a.txt", 3}});
    build("right", {{"Photos/extra.txt", 5}});
    panel_.hook = [&](const std::string& element, const std::string& text) {
        if (element == "files.value" && text == "1") {
            fs::remove_all(FileUtils::to_path(path("left/Photos")));
        }
    };

    const FileSync::MirrorResult result = mirror("Photos/");

    EXPECT_EQ(result.folders_skipped, 1);
    const std::string folder = joined({left("Photos/"), "."});
    const std::string error = panel_.last("action");
    EXPECT_TRUE(starts_with(error, "Error with " + folder + "\nNo more disk space to copy (")) << error;
    EXPECT_NE(error.find(system_text(std::errc::no_such_file_or_directory)), std::string::npos) << error;
    EXPECT_NE(log_.str().find("Skipped: " + folder + "\n"), std::string::npos) << log_.str();
    EXPECT_TRUE(exists("right/Photos/extra.txt"));
}

// The right item itself is a link to a folder elsewhere: the delete pass
// never enters it, so nothing it names is deleted.
TEST_F(MirrorSafetyTest, ARightItemThatIsALinkIsNeverEnteredToDelete)
{
    build("left", {{"Photos/a.txt", 3}});
    build("precious", {{"a.txt", 3}, {"important.txt", 9}, {"deep/kept.txt", 1}});
    if (!link("precious", "right/Photos", true)) {
        GTEST_SKIP() << "symbolic links not allowed here";
    }

    EXPECT_TRUE(mirror("Photos/").completed);

    EXPECT_EQ(names_in("precious"), (std::vector<std::string>{"a.txt", "deep", "important.txt"}));
    EXPECT_TRUE(actions_starting("Deleting").empty());
}

#ifndef _WIN32
// A right drive that ignores case (FAT under Linux) finds "Photos.txt" for
// the left's "photos.txt": a second name for one file on disk, which a hard
// link reproduces here. That file is the left name's copy, never an extra.
TEST_F(MirrorSafetyTest, AnEntryTheRightFindsUnderAnotherCaseIsKept)
{
    write_file("left/Docs/photos.txt", 4, 'p');
    write_file("right/Docs/Photos.txt", 4, 'p');
    write_file("right/Docs/extra.txt", 1);
    fs::create_hard_link(FileUtils::to_path(path("right/Docs/Photos.txt")), FileUtils::to_path(path("right/Docs/photos.txt")));

    const FileSync::MirrorResult result = mirror("Docs/");

    EXPECT_EQ(result.files_up_to_date, 1);
    EXPECT_EQ(names_in("right/Docs"), (std::vector<std::string>{"Photos.txt", "photos.txt"}));
    EXPECT_EQ(result.entries_deleted, 1);
}
#endif

TEST_F(MirrorSafetyTest, StopsAfterTheFileInHand)
{
    build("left", {{"Photos/a.txt", 3}, {"Photos/b.txt", 3}, {"Photos/c.txt", 3}});
    build("right", {{"Photos/extra.txt", 1}});
    panel_.hook = [&](const std::string& element, const std::string& text) {
        if (element == "action" && starts_with(text, "Copying")) {
            panel_.stop = true;
        }
    };

    const FileSync::MirrorResult result = mirror("Photos/");

    EXPECT_FALSE(result.completed);
    EXPECT_EQ(actions_starting("Copying").size(), 1u);
    // The file in hand is finished and shown; then no reset and no refresh.
    const auto names = names_in("right/Photos");
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(read_file("right/Photos/" + (names[0] == "extra.txt" ? names[1] : names[0])), "xxx");
    EXPECT_EQ(panel_.count("refresh"), 0);
    EXPECT_EQ(panel_.last("status"), "Transferring files...");
    EXPECT_EQ(change_lines(panel_).back(), "size.value=3");
}

// Failures of single files: each is shown and logged, the pass goes on, and
// the last one stays in the action line after the reset.
TEST_F(MirrorSafetyTest, LeftFolderFacingRightFileSkipsItsFiles)
{
    build("left", {{"Photos/x/f.txt", 3}, {"Photos/x/g.txt", 4}, {"Photos/z.txt", 2}});
    write_file("right/Photos/x", 5, 'r');

    const FileSync::MirrorResult result = mirror("Photos/");

    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.files_skipped, 2);
    EXPECT_EQ(result.files_copied, 1);
    EXPECT_EQ(read_file("right/Photos/x"), "rrrrr");
    EXPECT_EQ(read_file("right/Photos/z.txt"), "xx");
    const std::string f = joined({left("Photos/"), "x", "f.txt"});
    const std::string g = joined({left("Photos/"), "x", "g.txt"});
    EXPECT_EQ(actions_starting("Copying " + f),
              std::vector<std::string>{copy_line("Copying", f, "3.0o", joined({right("Photos/"), "x", "f.txt"}))});
    // One line per failed file, and the reset shows the last one again.
    auto errors = actions_starting("Error with ");
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(panel_.last("action"), errors[1]);
    errors.pop_back();
    for (const std::string& error : errors) {
        EXPECT_TRUE(starts_with(error, "Error with " + f + "\nNo more disk space to copy (") ||
                    starts_with(error, "Error with " + g + "\nNo more disk space to copy ("))
            << error;
        EXPECT_NE(error.find(through_a_file_when_copying()), std::string::npos) << error;
        EXPECT_EQ(error.back(), ')');
    }
    const std::string log = log_.str();
    EXPECT_TRUE(log == "Skipped: " + f + "\nSkipped: " + g + "\n" || log == "Skipped: " + g + "\nSkipped: " + f + "\n")
        << log;
    // Skipped files add nothing: one file's bytes, one file done.
    EXPECT_NE(panel_.texts("statistics").front().find("Taille totale: 2.0o/9.0o\nFichiers totaux: 1/"),
              std::string::npos);
    EXPECT_EQ(panel_.last("status"), "A l'arrêt");
    EXPECT_EQ(panel_.count("refresh"), 1);
}

// Creating a folder is not guarded: the run ends with the system's text.
TEST_F(MirrorSafetyTest, RunEndsAtAFolderItCannotCreate)
{
    build("left", {{"Photos/x/sub/"}, {"Photos/x/f.txt", 3}});
    build("right", {{"Photos/extra.txt", 1}});
    write_file("right/Photos/x", 5, 'r');

    const FileSync::MirrorResult result = mirror("Photos/");

    EXPECT_FALSE(result.completed);
    const std::string text = panel_.last("action");
    EXPECT_EQ(result.failure, text);
    EXPECT_NE(text.find(joined({right("Photos/"), "x", "sub"})), std::string::npos) << text;
    EXPECT_NE(text.find(through_a_file_when_creating()), std::string::npos) << text;
    const auto lines = change_lines(panel_);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"action=" + text, "status=A l'arrêt", "refresh="}));
    // Before any file of that folder, and before the delete pass.
    EXPECT_TRUE(actions_starting("Copying").empty());
    EXPECT_EQ(names_in("right/Photos"), (std::vector<std::string>{"extra.txt", "x"}));
    EXPECT_EQ(read_file("right/Photos/x"), "rrrrr");
}

#ifndef _WIN32
// The right root on a small file system of its own, to fill it.
class MirrorFullDiskTest : public MirrorSafetyTest {
protected:
    void SetUp() override
    {
        MirrorSafetyTest::SetUp();
        if (::mount("tmpfs", path("right").c_str(), "tmpfs", 0, "size=64k") != 0) {
            GTEST_SKIP() << "cannot mount a small file system here";
        }
        mounted_ = true;
    }

    void TearDown() override
    {
        if (mounted_) {
            ::umount2(path("right").c_str(), MNT_DETACH);
        }
        MirrorSafetyTest::TearDown();
    }

    bool mounted_ = false;
};

TEST_F(MirrorFullDiskTest, FullDiskKeepsTheOldFileAndTheNextRunCopiesIt)
{
    write_file("right/Photos/big.bin", 1024, 'o');
    write_file("left/Photos/big.bin", 256 * 1024, 'n');
    const std::string source = joined({left("Photos/"), "big.bin"});

    const FileSync::MirrorResult result = mirror("Photos/");

    EXPECT_EQ(result.files_skipped, 1);
    EXPECT_EQ(read_file("right/Photos/big.bin"), std::string(1024, 'o'));
    EXPECT_EQ(names_in("right/Photos"), std::vector<std::string>{"big.bin"});
    EXPECT_EQ(log_.str(), "Skipped: " + source + "\n");
    // The failed file's line, shown again by the reset.
    const auto errors = actions_starting("Error with ");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_TRUE(starts_with(errors[0], "Error with " + source + "\nNo more disk space to copy (")) << errors[0];
    EXPECT_NE(errors[0].find(system_text(std::errc::no_space_on_device)), std::string::npos) << errors[0];
    EXPECT_EQ(panel_.last("action"), errors[0]);

    ASSERT_EQ(::mount("tmpfs", path("right").c_str(), "tmpfs", MS_REMOUNT, "size=1m"), 0);
    const FileSync::MirrorResult again = mirror("Photos/");

    EXPECT_EQ(again.files_copied, 1);
    EXPECT_EQ(read_file("right/Photos/big.bin"), std::string(256 * 1024, 'n'));
    EXPECT_EQ(names_in("right/Photos"), std::vector<std::string>{"big.bin"});
    EXPECT_EQ(log_.str(), "Skipped: " + source + "\n");
    EXPECT_EQ(panel_.last("action"), "\n");
}
#endif

} // namespace
} // namespace zembrill_test
