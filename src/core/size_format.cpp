// SPDX-License-Identifier: Apache-2.0
#include "core/size_format.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace FileUtils {
namespace {

// to_chars rounds the exact binary value, ties to even, identically on every
// platform; printf-family rounding is not the same on every Windows runtime.
std::string one_decimal(double value, std::string_view unit)
{
    std::array<char, 400> buffer; // to_chars writes what is read back
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, 1);
    std::string text;
    text.reserve(static_cast<std::size_t>(result.ptr - buffer.data()) + unit.size());
    text.append(buffer.data(), result.ptr).append(unit);
    return text;
}

} // namespace

std::string size_format(double octets)
{
    double value = std::trunc(octets);
    if (value == 0) {
        return "--.-";
    }
    constexpr std::array<std::string_view, 8> units{"o", "Ko", "Mo", "Go", "To", "Po", "Eo", "Zo"};
    for (const std::string_view unit : units) {
        // Compared before rounding: 1024 * 1024 - 1 reads 1024.0Ko, not 1.0Mo.
        if (value < 1024) {
            return one_decimal(value, unit);
        }
        value /= 1024;
    }
    return one_decimal(value, "Yo");
}

} // namespace FileUtils
