// SPDX-License-Identifier: Apache-2.0
// The settings file as a Windows build finds and writes it: under the
// profile folder that USERPROFILE names, read from the wide environment, in
// folders whose names leave the narrow code page.
#ifdef _WIN32

#include "core/tree_walk.hpp"
#include "core/utf8_path.hpp"
#include "settings/config_location.hpp"
#include "settings/saved_pair.hpp"
#include "support/temp_tree.hpp"

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <windows.h>

namespace zembrill_test {
namespace {

// Sets a variable of the process in UTF-16 for one test, and puts the old value back.
class WideVariable {
public:
    WideVariable(const wchar_t* name, const wchar_t* value) : name_(name)
    {
        if (const wchar_t* old = ::_wgetenv(name)) {
            old_ = old;
        }
        ::_wputenv_s(name_, value);
    }
    ~WideVariable() { ::_wputenv_s(name_, old_ ? old_->c_str() : L""); }
    WideVariable(const WideVariable&) = delete;
    WideVariable& operator=(const WideVariable&) = delete;

private:
    const wchar_t* name_;
    std::optional<std::wstring> old_;
};

TEST(WindowsConfigLocation, FollowsTheProfileInTheProcessEnvironment)
{
    const WideVariable profile(L"USERPROFILE", L"C:\\Users\\Zo\u00e9 \U0001F600");

    EXPECT_EQ(FileUtils::environment_variable("USERPROFILE"), "C:\\Users\\Zo\u00e9 \U0001F600");
    const FileUtils::ConfigLocation location = FileUtils::process_config_location();
    EXPECT_EQ(location.dir, "C:\\Users\\Zo\u00e9 \U0001F600\\AppData\\LocalLow\\Quorvath\\Zembrill");
    EXPECT_EQ(location.file,
              "C:\\Users\\Zo\u00e9 \U0001F600\\AppData\\LocalLow\\Quorvath\\Zembrill\\directories.json");
}

class WindowsSettingsFile : public TempTree {};

TEST_F(WindowsSettingsFile, LivesInAProfileWhoseNameLeavesTheCodePage)
{
    const std::string profile = path("Zo\u00e9 \U0001F600");
    const WideVariable variable(L"USERPROFILE", FileUtils::to_path(profile).c_str());
    const FileUtils::ConfigLocation location = FileUtils::process_config_location();

    FileUtils::save_directories(location, "C:\\", "E:\\Sauvegarde \u00e9t\u00e9\\");
    FileUtils::save_directories(location, "C:/Users/Zo\u00e9", "E:\\Sauvegarde \u00e9t\u00e9\\");

    std::error_code error;
    const FileUtils::FolderListing listing =
        FileUtils::list_path(path("Zo\u00e9 \U0001F600/AppData/LocalLow/Quorvath/Zembrill"), error);
    ASSERT_FALSE(error) << error.message();
    ASSERT_EQ(listing.files.size(), 1u);
    EXPECT_EQ(listing.files.front().name, "directories.json");
    EXPECT_EQ(read_file("Zo\u00e9 \U0001F600/AppData/LocalLow/Quorvath/Zembrill/directories.json"),
              R"({"left_path": "C:/Users/Zo\u00e9", "right_path": "E:\\Sauvegarde \u00e9t\u00e9\\"})");
    const FileUtils::SavedPair pair = FileUtils::load_directories(location);
    EXPECT_EQ(pair.left, "C:/Users/Zo\u00e9");
    EXPECT_EQ(pair.right, "E:\\Sauvegarde \u00e9t\u00e9\\");
}

} // namespace
} // namespace zembrill_test

#endif
