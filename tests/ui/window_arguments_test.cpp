// SPDX-License-Identifier: Apache-2.0
// The window's command line: --help and --version answer without a window,
// the toolkit's own options pass, and anything else is a mistake said once.
#include "ui/window_arguments.hpp"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using WindowArguments::Request;

struct Case {
    const char* name;
    std::vector<std::string> arguments;
    bool toolkit_read;
    Request request;
    int status;
    std::string text; // a part of the text to print; empty: nothing to print
};

std::ostream& operator<<(std::ostream& stream, const Case& c)
{
    return stream << c.name;
}

const std::string version = std::string("zembrill ") + ZEMBRILL_VERSION + "\n";

const Case cases[] = {
    {"nothing", {}, true, Request::open_window, 0, ""},
    {"help", {"--help"}, false, Request::help, 0, "  zembrill --version   print the version\n"},
    {"short_help", {"-h"}, false, Request::help, 0, "Usage:\n"},
    {"version", {"--version"}, false, Request::version, 0, version},
    // Help wins, wherever it is and whatever is beside it.
    {"help_after_a_mistake", {"/home/me", "--version", "--help"}, true, Request::help, 0, "Usage:\n"},
    {"version_after_a_mistake", {"extra", "--version"}, true, Request::version, 0, version},
    // Before the toolkit has taken its options, the rest is left to it.
    {"toolkit_option_before_it_reads", {"-platform", "offscreen"}, false, Request::open_window, 0, ""},
    // What it left is no argument of the window's.
    {"folder", {"/home/me/Documents"}, true, Request::wrong, 64,
     "zembrill: unexpected argument '/home/me/Documents' (the window takes none; zembrill-cli takes folders); "
     "try zembrill --help\n"},
    {"near_miss", {"--versions"}, true, Request::wrong, 64, "unexpected argument '--versions'"},
};

class WindowCommandLine : public ::testing::TestWithParam<Case> {};

TEST_P(WindowCommandLine, AnswersWithoutTheWindowWhenItShould)
{
    const Case& c = GetParam();
    const WindowArguments::Answer answer = WindowArguments::read(c.arguments, {.toolkit_read = c.toolkit_read});
    EXPECT_EQ(answer.request, c.request);
    EXPECT_EQ(answer.status, c.status);
    if (c.text.empty()) {
        EXPECT_EQ(answer.text, "");
    } else {
        EXPECT_NE(answer.text.find(c.text), std::string::npos) << answer.text;
        EXPECT_TRUE(answer.text.ends_with('\n')) << answer.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Ui, WindowCommandLine, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
