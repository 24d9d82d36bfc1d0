// SPDX-License-Identifier: Apache-2.0
#include "core/size_format.hpp"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace {

struct SizeCase {
    double octets;
    std::string text;
};

void PrintTo(const SizeCase& c, std::ostream* out)
{
    *out << c.octets << " -> " << c.text;
}

// 1024 to the power `power`, exactly.
double kibi(int power)
{
    return std::ldexp(1.0, 10 * power);
}

class SizeFormat : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeFormat, GivesTheSizeText)
{
    EXPECT_EQ(FileUtils::size_format(GetParam().octets), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(WorkedValues, SizeFormat,
                         ::testing::Values(SizeCase{1, "1.0o"}, SizeCase{512, "512.0o"},
                                           SizeCase{1.5 * 1024, "1.5Ko"},
                                           // An exact half goes to the even digit.
                                           SizeCase{1.25 * 1024, "1.2Ko"}, SizeCase{1.75 * 1024, "1.8Ko"},
                                           SizeCase{2.25 * 1024, "2.2Ko"}, SizeCase{2.75 * 1024, "2.8Ko"},
                                           SizeCase{1024 * 1024 - 1, "1024.0Ko"},
                                           SizeCase{1024 * 1024, "1.0Mo"}, SizeCase{kibi(8), "1.0Yo"},
                                           SizeCase{2048 * kibi(8), "2048.0Yo"}));

// Fractions are cut off before anything else, so they never round up.
INSTANTIATE_TEST_SUITE_P(Truncation, SizeFormat,
                         ::testing::Values(SizeCase{0, "--.-"}, SizeCase{0.5, "--.-"}, SizeCase{0.9, "--.-"},
                                           SizeCase{999.9, "999.0o"}, SizeCase{1023.99, "1023.0o"},
                                           SizeCase{1024.9, "1.0Ko"}));

// Each unit starts at exactly 1024 of the previous one; one byte less still
// reads as 1024.0 of the smaller unit.
INSTANTIATE_TEST_SUITE_P(
    UnitBoundaries, SizeFormat,
    ::testing::Values(SizeCase{1023, "1023.0o"}, SizeCase{1024, "1.0Ko"}, SizeCase{kibi(3) - 1, "1024.0Mo"},
                      SizeCase{kibi(3), "1.0Go"}, SizeCase{kibi(4), "1.0To"}, SizeCase{kibi(5), "1.0Po"},
                      SizeCase{kibi(6), "1.0Eo"}, SizeCase{kibi(7), "1.0Zo"}, SizeCase{1023 * kibi(7), "1023.0Zo"},
                      SizeCase{kibi(9), "1024.0Yo"}, SizeCase{kibi(10), "1048576.0Yo"}));

} // namespace
