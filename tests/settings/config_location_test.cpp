// SPDX-License-Identifier: Apache-2.0
#include "settings/config_location.hpp"

#include "core/path_text.hpp"

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

using Environment = std::map<std::string, std::string>;

// Checks where the settings folder and file are placed for a given set of environment variables.
// Each LocationCase runs through one test that answers lookups from the case's own map, so the
// real environment plays no part there. The last test instead changes the process environment
// through ScopedVariable, which restores the old value when it goes out of scope. Expected paths
// are a prefix taken as is plus a tail passed through native(), so the same cases serve both path
// styles.
struct LocationCase {
    std::string name;
    Environment environment;
    std::string prefix; // as read from the environment
    std::string tail;   // what the program adds; "/" stands for its separator
};

void PrintTo(const LocationCase& c, std::ostream* out)
{
    *out << c.name;
}

// The prefix never goes through here: with the Windows style "/users/x" keeps its slash, while the
// tail "/AppData/LocalLow" becomes "\AppData\LocalLow".
std::string native(std::string path)
{
    if (FileUtils::native_style == FileUtils::PathStyle::windows) {
        for (char& c : path) {
            c = c == '/' ? '\\' : c;
        }
    }
    return path;
}

class ConfigLocation : public ::testing::TestWithParam<LocationCase> {};

TEST_P(ConfigLocation, FollowsTheEnvironment)
{
    const Environment& environment = GetParam().environment;
    int reads_of_unknown_names = 0;
    const FileUtils::ConfigLocation location =
        FileUtils::config_location([&](const std::string& name) -> std::optional<std::string> {
            if (name != "USERPROFILE" && name != "XDG_CONFIG_HOME" && name != "HOME") {
                ++reads_of_unknown_names;
            }
            // A name absent from the map gives nullopt and one mapped to "" gives an empty string,
            // so the cases can tell an unset variable from an empty one.
            const auto found = environment.find(name);
            return found == environment.end() ? std::nullopt : std::optional<std::string>(found->second);
        });
    EXPECT_EQ(location.dir, GetParam().prefix + native(GetParam().tail));
    EXPECT_EQ(location.file, GetParam().prefix + native(GetParam().tail + "/directories.json"));
    EXPECT_EQ(reads_of_unknown_names, 0);
}

// The order under test is USERPROFILE, XDG_CONFIG_HOME, HOME, then ".". A prefix that already ends
// in a separator must not gain a second one, hence the tail without a leading "/".
INSTANTIATE_TEST_SUITE_P(
    Variables, ConfigLocation,
    ::testing::Values(
        LocationCase{"ProfileFirst",
                     {{"USERPROFILE", "/users/x"}, {"XDG_CONFIG_HOME", "/xdg"}, {"HOME", "/home/x"}},
                     "/users/x",
                     "/AppData/LocalLow/Quorvath/Zembrill"},
        LocationCase{"ProfileWithTrailingSeparator",
                     {{"USERPROFILE", "/users/x/"}},
                     "/users/x/",
                     "AppData/LocalLow/Quorvath/Zembrill"},
        LocationCase{"XdgWithoutProfile",
                     {{"XDG_CONFIG_HOME", "/xdg"}, {"HOME", "/home/x"}},
                     "/xdg",
                     "/Quorvath/Zembrill"},
        LocationCase{"EmptyProfileCountsAsNone",
                     {{"USERPROFILE", ""}, {"XDG_CONFIG_HOME", "/xdg"}},
                     "/xdg",
                     "/Quorvath/Zembrill"},
        LocationCase{"HomeLast",
                     {{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/x"}},
                     "/home/x",
                     "/.config/Quorvath/Zembrill"},
        // Never the file-system root's "/.config".
        LocationCase{"NothingSet", {}, ".", "/.config/Quorvath/Zembrill"}),
    [](const ::testing::TestParamInfo<LocationCase>& info) { return info.param.name; });

// Sets a variable of the process for one test, and puts the old value back.
class ScopedVariable {
public:
    ScopedVariable(std::string name, const std::optional<std::string>& value)
        : name_(std::move(name)), old_(FileUtils::environment_variable(name_))
    {
        set(value);
    }
    ~ScopedVariable() { set(old_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // On Windows an empty value removes the variable, so nullopt and "" have the same effect
    // there; elsewhere "" leaves it set but empty.
    void set(const std::optional<std::string>& value) const
    {
#ifdef _WIN32
        ::_putenv_s(name_.c_str(), value ? value->c_str() : "");
#else
        if (value) {
            ::setenv(name_.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
#endif
    }

    // Must stay declared before old_: members are initialised in this order, and old_ is read with
    // name_.
    std::string name_;
    std::optional<std::string> old_;
};

TEST(ProcessConfigLocation, ReadsTheProcessEnvironment)
{
    // Declared outside the block so the paths are compared after the old USERPROFILE is back.
    FileUtils::ConfigLocation location;
    {
        const ScopedVariable profile("USERPROFILE", "/users/zoe");
        location = FileUtils::process_config_location();
    }
    EXPECT_EQ(location.dir, "/users/zoe" + native("/AppData/LocalLow/Quorvath/Zembrill"));
    EXPECT_EQ(location.file, "/users/zoe" + native("/AppData/LocalLow/Quorvath/Zembrill/directories.json"));

    const ScopedVariable unset("ZEMBRILL_TEST_UNSET", std::nullopt);
    EXPECT_EQ(FileUtils::environment_variable("ZEMBRILL_TEST_UNSET"), std::nullopt);
}

} // namespace
