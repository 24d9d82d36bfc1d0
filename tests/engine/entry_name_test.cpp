// SPDX-License-Identifier: Apache-2.0
// The plan's names: held inside 16 bytes up to 15 bytes long, on the heap
// beyond; every name comes back as it went in, after copies and moves.
#include "engine/entry_name.hpp"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using FileSync::EntryName;

class EntryNameTest : public ::testing::TestWithParam<std::string> {};

TEST_P(EntryNameTest, ComesBackAsItWentInAfterCopiesAndMoves)
{
    const std::string& text = GetParam();
    EntryName name(text);
    EXPECT_EQ(name.view(), text);
    EXPECT_EQ(name.size(), text.size());
    EXPECT_EQ(std::string(name.data()), text.substr(0, text.find('\0'))); // ends with a NUL byte

    EntryName copy(name);
    EntryName assigned("other name, long enough for the heap");
    assigned = copy;
    EntryName moved(std::move(copy));
    EntryName move_assigned;
    move_assigned = std::move(moved);
    for (const EntryName* each : {&name, &assigned, &move_assigned}) {
        EXPECT_EQ(each->str(), text);
    }
    EXPECT_TRUE(moved.empty()); // NOLINT: a moved-from name is empty
    assigned = assigned;        // NOLINT: assigned to itself, still whole
    EXPECT_EQ(assigned.view(), text);

    std::vector<EntryName> names;
    for (int i = 0; i < 100; ++i) { // the vector moves them as it grows
        names.emplace_back(text + std::to_string(i));
    }
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(names[i].view(), text + std::to_string(i));
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, EntryNameTest,
                         ::testing::Values(std::string(), "a", "d00061", std::string(14, 'x'), std::string(15, 'y'),
                                           std::string(16, 'z'), "Notes de r\xc3\xa9union 915", std::string(300, 'n')));

} // namespace
