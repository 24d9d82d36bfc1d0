// SPDX-License-Identifier: Apache-2.0
#include "settings/saved_pair.hpp"

#include "core/fs_error.hpp"
#include "core/path_text.hpp"
#include "core/utf8_path.hpp"
#include "settings/config_location.hpp"
#include "support/temp_tree.hpp"

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using FileUtils::parse_settings;
using FileUtils::settings_text;
using zembrill_test::TempTree;

// Tests the one-line JSON text that holds two paths and an optional versions flag, and the file it
// is kept in. One table drives settings_text and parse_settings in opposite directions, without
// touching the disk. SettingsFile then saves and loads through a location inside a temporary tree,
// covering folder creation, replacement and failures. VersionsSetting and LoadSettings feed in
// members and whole files that are absent, mistyped or malformed, and check how much of the pair
// survives.
struct TextCase {
    std::string left;
    std::string right;
    std::string text;
};

void PrintTo(const TextCase& c, std::ostream* out)
{
    *out << c.text;
}

class SettingsText : public ::testing::TestWithParam<TextCase> {};

// The exact comparison fixes the member order and spacing; the byte loop shows that line ends, DEL
// and raw UTF-8 bytes are all escaped.
TEST_P(SettingsText, IsOneLineOfPrintableAscii)
{
    const std::string text = settings_text(GetParam().left, GetParam().right);
    EXPECT_EQ(text, GetParam().text);
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and fails the lower bound;
        // where it is unsigned, it fails the upper one. The cast through unsigned char makes the
        // message say 195 and not -61.
        EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << "byte " << static_cast<int>(static_cast<unsigned char>(c));
    }
}

// Parses the table's text, not the output of settings_text, so a mistake shared by writer and
// reader cannot cancel itself out.
TEST_P(SettingsText, ReadsBackAsWritten)
{
    const FileUtils::SavedPair pair = parse_settings(GetParam().text);
    EXPECT_EQ(pair.left, GetParam().left);
    EXPECT_EQ(pair.right, GetParam().right);
}

INSTANTIATE_TEST_SUITE_P(
    Escapes, SettingsText,
    ::testing::Values(
        TextCase{"C:/Users/x", "D:\\", R"({"left_path": "C:/Users/x", "right_path": "D:\\"})"},
        TextCase{"C:\\Users\\Zo\u00e9", "E:\\", R"({"left_path": "C:\\Users\\Zo\u00e9", "right_path": "E:\\"})"},
        // Beyond the Basic Multilingual Plane: one escape per UTF-16 unit.
        TextCase{"C:/\U0001F600", "D:/\U00010348", R"({"left_path": "C:/\ud83d\ude00", "right_path": "D:/\ud800\udf48"})"},
        TextCase{"del\x7f", "nbsp\u00A0", R"({"left_path": "del\u007f", "right_path": "nbsp\u00a0"})"},
        TextCase{"a\nb\rc\td\be\ff", "\x01\x1f", R"({"left_path": "a\nb\rc\td\be\ff", "right_path": "\u0001\u001f"})"},
        TextCase{"say \"hi\"/", "\u20ac\uFFFD", R"({"left_path": "say \"hi\"/", "right_path": "\u20ac\ufffd"})"},
        TextCase{"", "", R"({"left_path": "", "right_path": ""})"}));

class SettingsFile : public TempTree {
protected:
    // Relative to the tree and with "/" separators, as read_file() and build() take them; path()
    // turns them into full native paths.
    static constexpr const char* folder = "profile/AppData/LocalLow/Quorvath/Zembrill";
    static constexpr const char* file = "profile/AppData/LocalLow/Quorvath/Zembrill/directories.json";

    void SetUp() override
    {
        // Has to come first: path() joins onto root_, which the base SetUp fills.
        TempTree::SetUp();
        where_ = {path(folder), path(file)};
    }

    void save_directories(const std::string& left, const std::string& right,
                          const FileUtils::WindowChoices& choices = {}) const
    {
        FileUtils::save_directories(where_, left, right, choices);
    }

    FileUtils::SavedPair load_directories() const { return FileUtils::load_directories(where_); }

    // Throws if the folder does not exist. The order of the names is unspecified, so comparing the
    // result directly suits a folder with one entry, as in the tests below.
    std::vector<std::string> config_folder_names() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(FileUtils::to_path(path(folder)))) {
            names.push_back(FileUtils::to_utf8(entry.path().filename()));
        }
        return names;
    }

    void write_text(const std::string& text) const
    {
        // An ofstream does not create missing folders. Binary mode keeps "\n" as one byte on
        // Windows, and the temporary stream closes at the end of its statement, so the text is on
        // file before the test goes on.
        fs::create_directories(FileUtils::to_path(path(folder)));
        std::ofstream(FileUtils::to_path(path(file)), std::ios::binary) << text;
    }

private:
    FileUtils::ConfigLocation where_;
};

// The listing shows that no temporary file stays beside the saved one, and the comparison that no
// line end follows the brace.
TEST_F(SettingsFile, SaveCreatesTheFolderAndWritesTheLineAlone)
{
    save_directories("C:/Users/x", "D:\\");
    EXPECT_EQ(read_file(file), R"({"left_path": "C:/Users/x", "right_path": "D:\\"})");
    EXPECT_EQ(config_folder_names(), std::vector<std::string>{"directories.json"});
}

TEST_F(SettingsFile, SaveReplacesEarlierContent)
{
    // Far longer than the line saved next, so a save that overwrote the start without cutting the
    // rest would leave x's behind.
    write_text(std::string(500, 'x'));
    save_directories("C:\\", "D:\\");
    EXPECT_EQ(read_file(file), R"({"left_path": "C:\\", "right_path": "D:\\"})");
    save_directories("E:/a", "F:/b");
    EXPECT_EQ(read_file(file), R"({"left_path": "E:/a", "right_path": "F:/b"})");
    EXPECT_EQ(config_folder_names(), std::vector<std::string>{"directories.json"});
}

TEST_F(SettingsFile, LoadGivesBackWhatWasSaved)
{
    save_directories("C:/Users/Zo\u00e9/\U0001F600 photos", "D:\\sauvegarde\\");
    const FileUtils::SavedPair pair = load_directories();
    EXPECT_EQ(pair.left, "C:/Users/Zo\u00e9/\U0001F600 photos");
    EXPECT_EQ(pair.right, "D:\\sauvegarde\\");
    EXPECT_TRUE(pair.usable());
}

TEST_F(SettingsFile, NothingSavedGivesNothingAndCreatesNothing)
{
    const FileUtils::SavedPair pair = load_directories();
    EXPECT_EQ(pair.left, std::nullopt);
    EXPECT_EQ(pair.right, std::nullopt);
    EXPECT_FALSE(pair.usable());
    // Checks the topmost folder of the path, so creating even a part of it would be noticed.
    EXPECT_FALSE(fs::exists(FileUtils::to_path(path("profile"))));
}

TEST_F(SettingsFile, SaveRaisesWhenAFileStandsForTheFolder)
{
    // A one-byte file where a folder is needed makes it impossible to create the folders below it.
    // The save must report that and leave the file's "x" as it was.
    write_file("profile/AppData", 1);
    EXPECT_THROW(save_directories("C:\\", "D:\\"), FileUtils::FsError);
    EXPECT_EQ(read_file("profile/AppData"), "x");
}

TEST_F(SettingsFile, SaveRaisesWhenAFolderStandsForTheFileAndLeavesNoTemporary)
{
    // Here the settings file's own name becomes a folder, with a file inside so that it is not
    // empty. The save can then fail as late as putting the file in place, and must still clear up
    // after itself.
    build(file, {{"keep.txt", 1}});
    EXPECT_THROW(save_directories("C:\\", "D:\\"), FileUtils::FsError);
    EXPECT_EQ(config_folder_names(), std::vector<std::string>{"directories.json"});
}

// The versions box beside the pair: written only when on, so a file with it
// off is the line older versions wrote; read by them as the pair alone.
TEST_F(SettingsFile, KeepVersionsIsSavedBesideThePairAndReadBack)
{
    save_directories("C:/a", "D:\\", {.keep_versions = true});
    EXPECT_EQ(read_file(file), R"({"left_path": "C:/a", "right_path": "D:\\", "keep_versions": true})");
    FileUtils::SavedPair pair = load_directories();
    EXPECT_TRUE(pair.keep_versions);
    EXPECT_TRUE(pair.usable());
    EXPECT_EQ(pair.problem, "");
    save_directories("C:/a", "D:\\", {.keep_versions = false});
    EXPECT_EQ(read_file(file), R"({"left_path": "C:/a", "right_path": "D:\\"})");
    EXPECT_FALSE(load_directories().keep_versions);
}

// The question before mass changes: on unless the file says false, and
// written only when off, so a file of an older version means "ask".
TEST_F(SettingsFile, TheMassChangeQuestionIsOnUnlessTheFileTurnsItOff)
{
    save_directories("C:/a", "D:\\", {.keep_versions = true, .ask_mass_change = false});
    EXPECT_EQ(read_file(file),
              R"({"left_path": "C:/a", "right_path": "D:\\", "keep_versions": true, "ask_mass_change": false})");
    FileUtils::SavedPair pair = load_directories();
    EXPECT_FALSE(pair.ask_mass_change);
    EXPECT_TRUE(pair.keep_versions);
    save_directories("C:/a", "D:\\");
    EXPECT_EQ(read_file(file), R"({"left_path": "C:/a", "right_path": "D:\\"})");
    EXPECT_TRUE(load_directories().ask_mass_change);
    for (const char* member : {"", R"(, "ask_mass_change": true)", R"(, "ask_mass_change": null)"}) {
        EXPECT_TRUE(parse_settings(std::string(R"({"left_path": "C:/a", "right_path": "D:/b")") + member + "}")
                        .ask_mass_change)
            << member;
    }
    const FileUtils::SavedPair odd = parse_settings(R"({"left_path": "C:/a", "right_path": "D:/b", "ask_mass_change": 0})");
    EXPECT_TRUE(odd.ask_mass_change);
    EXPECT_TRUE(odd.usable());
    EXPECT_NE(odd.problem.find("ask_mass_change"), std::string::npos) << odd.problem;
}

// The member text starts with its own comma because it is put between the last path and the
// closing brace; an empty one leaves the plain pair.
struct VersionsCase {
    std::string name;
    std::string member; // after the pair, or nothing
    bool keep_versions;
    bool problem; // reported, and taken as off
};

class VersionsSetting : public ::testing::TestWithParam<VersionsCase> {};

// A flag of the wrong type sets a problem text and counts as off, but the pair stays usable. A
// path of the wrong type is treated more strictly: see NumberValue below, where both paths are
// lost.
TEST_P(VersionsSetting, IsReadWithoutEverLosingThePair)
{
    const std::string text = R"({"left_path": "C:/a", "right_path": "D:/b")" + GetParam().member + "}";
    const FileUtils::SavedPair pair = parse_settings(text);
    EXPECT_EQ(pair.keep_versions, GetParam().keep_versions);
    EXPECT_EQ(!pair.problem.empty(), GetParam().problem) << pair.problem;
    EXPECT_TRUE(pair.usable());
    EXPECT_EQ(pair.left, "C:/a");
}

// Null counts as missing and is not reported. Text, a number and an object are: 1 is not taken as
// true.
INSTANTIATE_TEST_SUITE_P(
    Members, VersionsSetting,
    ::testing::Values(VersionsCase{"Missing", "", false, false}, VersionsCase{"On", R"(, "keep_versions": true)", true, false},
                      VersionsCase{"Off", R"(, "keep_versions": false)", false, false},
                      VersionsCase{"Null", R"(, "keep_versions": null)", false, false},
                      VersionsCase{"Text", R"(, "keep_versions": "yes")", false, true},
                      VersionsCase{"Number", R"(, "keep_versions": 1)", false, true},
                      VersionsCase{"Object", R"(, "keep_versions": {"days": 30})", false, true}),
    [](const ::testing::TestParamInfo<VersionsCase>& info) { return info.param.name; });

// nullopt stands for a path that is missing or null, "" for one saved as empty. Neither makes a
// usable pair, but they must stay distinct.
struct LoadCase {
    std::string name;
    std::string text;
    std::optional<std::string> left;
    std::optional<std::string> right;
    bool usable;
};

void PrintTo(const LoadCase& c, std::ostream* out)
{
    *out << c.text;
}

// SettingsFile is already a gtest Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class LoadSettings : public SettingsFile, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadSettings, ReadsWhatIsThereAndLeavesTheFileAlone)
{
    write_text(GetParam().text);
    const FileUtils::SavedPair pair = load_directories();
    EXPECT_EQ(pair.left, GetParam().left);
    EXPECT_EQ(pair.right, GetParam().right);
    EXPECT_EQ(pair.usable(), GetParam().usable);
    // Compared after loading, so even a malformed file must not be repaired, emptied or rewritten
    // by a read.
    EXPECT_EQ(read_file(file), GetParam().text);
}

// Member order, spacing and a final line end do not matter. One absent path leaves the other
// readable, but text that is not a complete object, or a path that is neither text nor null, gives
// up both: CutShort lacks only its closing brace and yields nothing.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadSettings,
    ::testing::Values(
        LoadCase{"Saved", R"({"left_path": "C:/a", "right_path": "D:\\"})", "C:/a", "D:\\", true},
        LoadCase{"OtherOrderAndLayout", "{\n  \"right_path\" : \"D:\\\\\",\n  \"left_path\":\"C:/a\"\n}\n", "C:/a",
                 "D:\\", true},
        LoadCase{"EscapedAccent", R"({"left_path": "C:/Zo\u00e9", "right_path": "D:/\ud83d\ude00"})",
                 "C:/Zo\u00e9", "D:/\U0001F600", true},
        LoadCase{"LeftOnly", R"({"left_path": "C:/a"})", "C:/a", std::nullopt, false},
        LoadCase{"RightOnly", R"({"right_path": "D:\\"})", std::nullopt, "D:\\", false},
        LoadCase{"EmptyLeft", R"({"left_path": "", "right_path": "D:\\"})", "", "D:\\", false},
        LoadCase{"EmptyRight", R"({"left_path": "C:/a", "right_path": ""})", "C:/a", "", false},
        LoadCase{"NullLeft", R"({"left_path": null, "right_path": "D:\\"})", std::nullopt, "D:\\", false},
        LoadCase{"EmptyObject", "{}", std::nullopt, std::nullopt, false},
        LoadCase{"EmptyFile", "", std::nullopt, std::nullopt, false},
        LoadCase{"CutShort", R"({"left_path": "C:/a", "right_path": "D:\\")", std::nullopt, std::nullopt, false},
        LoadCase{"NotJson", "left=C:/a", std::nullopt, std::nullopt, false},
        LoadCase{"Array", R"(["C:/a", "D:\\"])", std::nullopt, std::nullopt, false},
        LoadCase{"String", R"("C:/a")", std::nullopt, std::nullopt, false},
        LoadCase{"NumberValue", R"({"left_path": "C:/a", "right_path": 5})", std::nullopt, std::nullopt, false},
        LoadCase{"ArrayValue", R"({"left_path": ["C:/a"], "right_path": "D:\\"})", std::nullopt, std::nullopt,
                 false}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

} // namespace

namespace {

// The "Comparer aussi les dates" box: written only when ticked, so a file
// with it off is the line older versions wrote, and theirs reads as sizes.
TEST(CompareSetting, IsWrittenOnlyWhenTimesAreCompared)
{
    using FileUtils::Compare;
    EXPECT_EQ(settings_text("C:/a", "D:/b", {false, true, Compare::size}), R"({"left_path": "C:/a", "right_path": "D:/b"})");
    EXPECT_EQ(settings_text("C:/a", "D:/b", {true, true, Compare::time}),
              R"({"left_path": "C:/a", "right_path": "D:/b", "keep_versions": true, "compare": "time"})");
    for (const bool keep : {false, true}) {
        for (const Compare compare : {Compare::size, Compare::time}) {
            const FileUtils::SavedPair pair = parse_settings(settings_text("C:/a", "D:/b", {keep, true, compare}));
            EXPECT_EQ(pair.compare, compare);
            EXPECT_EQ(pair.keep_versions, keep);
            EXPECT_EQ(pair.problem, "");
        }
    }
}

struct CompareCase {
    std::string name;
    std::string member; // after the pair, or nothing
    FileUtils::Compare compare;
    bool problem; // reported, and taken as sizes alone
};

class CompareMember : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareMember, IsReadWithoutEverLosingThePairOrTheVersionsBox)
{
    const std::string text =
        R"({"left_path": "C:/a", "right_path": "D:/b", "keep_versions": true)" + GetParam().member + "}";
    const FileUtils::SavedPair pair = parse_settings(text);
    EXPECT_EQ(pair.compare, GetParam().compare);
    EXPECT_EQ(!pair.problem.empty(), GetParam().problem) << pair.problem;
    EXPECT_TRUE(pair.usable());
    EXPECT_TRUE(pair.keep_versions);
}

INSTANTIATE_TEST_SUITE_P(
    Members, CompareMember,
    ::testing::Values(CompareCase{"Missing", "", FileUtils::Compare::size, false},
                      CompareCase{"Time", R"(, "compare": "time")", FileUtils::Compare::time, false},
                      CompareCase{"Size", R"(, "compare": "size")", FileUtils::Compare::size, false},
                      CompareCase{"Null", R"(, "compare": null)", FileUtils::Compare::size, false},
                      CompareCase{"Contents", R"(, "compare": "contents")", FileUtils::Compare::size, true},
                      CompareCase{"OtherCase", R"(, "compare": "Time")", FileUtils::Compare::size, true},
                      CompareCase{"Boolean", R"(, "compare": true)", FileUtils::Compare::size, true}),
    [](const ::testing::TestParamInfo<CompareCase> &info) { return info.param.name; });

} // namespace

namespace {

// The patterns of the "Exclusions…" editor: a list written only when there
// are some, read back line for line, escaped as the paths are.
TEST(ExcludeSetting, IsWrittenOnlyWithPatternsAndReadBackAsTyped)
{
    EXPECT_EQ(settings_text("C:/a", "D:/b", {}), R"({"left_path": "C:/a", "right_path": "D:/b"})");
    const std::vector<std::string> patterns{"*.tmp", "node_modules/", "Résumé \"vieux\"/**"};
    const std::string text = settings_text("C:/a", "D:/b", {.compare = FileUtils::Compare::time, .exclude = patterns});
    EXPECT_EQ(text, R"({"left_path": "C:/a", "right_path": "D:/b", "compare": "time", "exclude": ["*.tmp", )"
                    R"("node_modules/", "R\u00e9sum\u00e9 \"vieux\"/**"]})");
    const FileUtils::SavedPair pair = parse_settings(text);
    EXPECT_EQ(pair.exclude, patterns);
    EXPECT_EQ(pair.compare, FileUtils::Compare::time);
    EXPECT_EQ(pair.problem, "");
}

struct ExcludeCase {
    std::string name;
    std::string member; // after the pair, or nothing
    std::vector<std::string> exclude;
    bool problem; // reported, and no pattern taken
};

void PrintTo(const ExcludeCase& c, std::ostream* out) { *out << c.name; }

class ExcludeMember : public ::testing::TestWithParam<ExcludeCase> {};

TEST_P(ExcludeMember, IsReadWithoutEverLosingTheRestOfTheFile)
{
    const std::string text = R"({"left_path": "C:/a", "right_path": "D:/b", "keep_versions": true, "compare": "time")" +
                             GetParam().member + "}";
    const FileUtils::SavedPair pair = parse_settings(text);
    EXPECT_EQ(pair.exclude, GetParam().exclude);
    EXPECT_EQ(!pair.problem.empty(), GetParam().problem) << pair.problem;
    EXPECT_TRUE(pair.usable());
    EXPECT_TRUE(pair.keep_versions);
    EXPECT_EQ(pair.compare, FileUtils::Compare::time);
}

INSTANTIATE_TEST_SUITE_P(
    Members, ExcludeMember,
    ::testing::Values(ExcludeCase{"Missing", "", {}, false},
                      ExcludeCase{"Null", R"(, "exclude": null)", {}, false},
                      ExcludeCase{"Empty", R"(, "exclude": [])", {}, false},
                      ExcludeCase{"Two", R"(, "exclude": ["*.tmp", "build/cache/"])", {"*.tmp", "build/cache/"}, false},
                      ExcludeCase{"OneString", R"(, "exclude": "*.tmp")", {}, true},
                      ExcludeCase{"ANumberAmongThem", R"(, "exclude": ["*.tmp", 3])", {}, true},
                      ExcludeCase{"AnObject", R"(, "exclude": {"a": "*.tmp"})", {}, true}),
    [](const ::testing::TestParamInfo<ExcludeCase> &info) { return info.param.name; });

// Moves: on unless the file turns them off, and written only when off, so a
// file of an older version moves; a member that is no boolean is said and
// leaves them on, the pair and the other choices read as they are.
TEST(MovesSetting, IsOnUnlessTheFileTurnsItOff)
{
    EXPECT_EQ(settings_text("C:/a", "D:/b", {.moves = false}), R"({"left_path": "C:/a", "right_path": "D:/b", "moves": false})");
    EXPECT_EQ(settings_text("C:/a", "D:/b", {.moves = true}), R"({"left_path": "C:/a", "right_path": "D:/b"})");
    EXPECT_FALSE(parse_settings(settings_text("C:/a", "D:/b", {.keep_versions = true, .moves = false})).moves);
    const struct {
        const char* member;
        bool moves;
        bool problem;
    } cases[] = {{"", true, false},
                 {R"(, "moves": true)", true, false},
                 {R"(, "moves": false)", false, false},
                 {R"(, "moves": null)", true, false},
                 {R"(, "moves": "no")", true, true}};
    for (const auto& row : cases) {
        const FileUtils::SavedPair pair = parse_settings(
            std::string(R"({"left_path": "C:/a", "right_path": "D:/b", "compare": "time")") + row.member + "}");
        EXPECT_EQ(pair.moves, row.moves) << row.member;
        EXPECT_EQ(pair.problem.find("moves") != std::string::npos, row.problem) << row.member << pair.problem;
        EXPECT_TRUE(pair.usable()) << row.member;
        EXPECT_EQ(pair.compare, FileUtils::Compare::time) << row.member;
    }
}

} // namespace
