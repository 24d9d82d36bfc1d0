// SPDX-License-Identifier: Apache-2.0
#include "core/row_text.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

using FileUtils::format_item;
using FileUtils::item_name;
using FileUtils::pending_item;

TEST(FormatItem, PutsTheMarkerAndOneSpaceBeforeTheName)
{
    EXPECT_EQ(format_item("Photos/", true), "\u25A0 Photos/");
    EXPECT_EQ(format_item("notes.txt", false), "\u25CB notes.txt");
    // The second space after the marker is the name's own: the marker brings exactly one, and the
    // name is neither trimmed nor squeezed.
    EXPECT_EQ(format_item(" two  spaces ", false), "\u25CB  two  spaces ");
    EXPECT_EQ(pending_item("Photos/"), "... Photos/");
}

struct RowCase {
    std::string row;
    // No value means that the row holds no name, which is kept distinct from an empty name.
    std::optional<std::string> name;
};

void PrintTo(const RowCase& c, std::ostream* out)
{
    *out << '"' << c.row << "\" -> " << (c.name ? '"' + *c.name + '"' : std::string("nullopt"));
}

class ItemName : public ::testing::TestWithParam<RowCase> {};

TEST_P(ItemName, ReadsTheTextAfterTheMarkerAndItsSpace)
{
    EXPECT_EQ(item_name(GetParam().row), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ItemName,
    ::testing::Values(RowCase{"", std::nullopt}, RowCase{"... Photos/", "Photos/"},
                      RowCase{"\u25A0 Photos/", "Photos/"}, RowCase{"\u25CB notes.txt", "notes.txt"},
                      RowCase{"\u25A0 my holiday photos.zip", "my holiday photos.zip"},
                      // Leading and trailing white space belong to the name:
                      // " Photos" is another entry than "Photos".
                      RowCase{"\u25CB  Photos", " Photos"}, RowCase{"\u25CB \tPhotos", "\tPhotos"},
                      RowCase{"\u25A0 \u3000Photos", "\u3000Photos"}, RowCase{"... Photos/ ", "Photos/ "},
                      RowCase{"\u25CB name\u00A0", "name\u00A0"},
                      // A name that looks like a marker is still a name.
                      RowCase{"... ...", "..."}, RowCase{"\u25A0 \u25CB x", "\u25CB x"},
                      RowCase{"... \u25A0", "\u25A0"}));

TEST(ItemName, GivesBackEveryNameTheRowsWereMadeOf)
{
    // The name "..." is also the text of the pending marker, so its pending row is "... ..." and
    // reading must stop after the first marker.
    for (const std::string name : {"Photos/", "a b  c", " lead", "trail ", "\t", "...", "\u00e9t\u00e9/", ".lock"}) {
        SCOPED_TRACE(name);
        // A row that could not be read gives an empty optional, which equals no string, so that
        // failure shows here too.
        EXPECT_EQ(item_name(format_item(name, true)), name);
        EXPECT_EQ(item_name(format_item(name, false)), name);
        EXPECT_EQ(item_name(pending_item(name)), name);
    }
}

} // namespace
