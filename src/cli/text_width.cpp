// SPDX-License-Identifier: Apache-2.0
#include "cli/text_width.hpp"

#include <array>
#include <utility>

namespace Cli {
namespace {

// Measures and cuts UTF-8 text by terminal columns instead of bytes. decode takes one character
// off the front, width_of gives its columns, and the three public functions loop over that pair. A
// byte that fits no sequence counts as a character of its own, so every step moves on by at least
// one byte and the loops end on any input.
struct Character {
    char32_t code = 0;
    std::size_t bytes = 1;
};

// Bytes 0x80 to 0xBF, whose top two bits are 10: they follow a lead byte and never start a
// character.
bool continuation(unsigned char byte)
{
    return (byte & 0xC0U) == 0x80U;
}

// One character from `text`; a byte that starts no valid sequence stands alone.
Character decode(std::string_view text)
{
    // Reads the first byte at once, so `text` must not be empty; the callers check that.
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 1;
    char32_t code = lead;
    if (lead >= 0xF0U && lead < 0xF8U) {
        length = 4;
        code = lead & 0x07U;
    } else if (lead >= 0xE0U) {
        // Bytes from 0xF8 up also land here and get length 1, as they lead no sequence.
        length = lead < 0xF0U ? 3 : 1;
        code = lead & 0x0FU;
    } else if (lead >= 0xC0U) {
        length = 2;
        code = lead & 0x1FU;
    }
    if (length == 1 || text.size() < length) {
        return {lead, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!continuation(byte)) {
            return {lead, 1};
        }
        // Each following byte adds its low six bits: 0xC3 0xA9 starts as 0x03 and becomes 0xE9.
        code = (code << 6U) | (byte & 0x3FU);
    }
    return {code, length};
}

std::size_t width_of(char32_t code)
{
    // Combining marks, zero-width and direction characters, and the emoji variation selector take
    // no column.
    if ((code >= 0x0300 && code <= 0x036F) || (code >= 0x200B && code <= 0x200F) || code == 0xFE0F) {
        return 0;
    }
    static constexpr std::array<std::pair<char32_t, char32_t>, 11> wide{{
        {0x1100, 0x115F}, {0x2E80, 0x303E}, {0x3041, 0xA4CF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},
        {0xFE30, 0xFE4F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF},
        {0x20000, 0x3FFFD},
    }};
    for (const auto& [first, last] : wide) {
        if (code >= first && code <= last) {
            return 2;
        }
    }
    return 1;
}

} // namespace

std::size_t columns(std::string_view text)
{
    std::size_t total = 0;
    while (!text.empty()) {
        const Character character = decode(text);
        total += width_of(character.code);
        text.remove_prefix(character.bytes);
    }
    return total;
}

std::string keep_start(std::string_view text, std::size_t width)
{
    std::size_t used = 0;
    std::size_t end = 0;
    while (end < text.size()) {
        const Character character = decode(text.substr(end));
        const std::size_t next = used + width_of(character.code);
        // A wide character is never halved, so the result may be a column short: two wide ones in
        // width 3 keep only the first.
        if (next > width) {
            break;
        }
        used = next;
        end += character.bytes;
    }
    return std::string(text.substr(0, end));
}

std::string keep_end(std::string_view text, std::size_t width)
{
    if (columns(text) <= width) {
        return std::string(text);
    }
    constexpr std::string_view ellipsis = "...";
    if (width < ellipsis.size()) {
        return std::string(ellipsis.substr(0, width));
    }
    // The characters' starts, so that the tail begins on one.
    std::size_t start = text.size();
    // The dots are paid for first: "abcdefgh" in width 6 has three columns left and becomes
    // "...fgh".
    std::size_t used = ellipsis.size();
    while (start > 0) {
        std::size_t begin = start - 1;
        // Steps back from the end over continuation bytes to a possible lead, taking in at most
        // four bytes, the longest sequence.
        while (begin > 0 && continuation(static_cast<unsigned char>(text[begin])) && start - begin < 4) {
            --begin;
        }
        Character character = decode(text.substr(begin, start - begin));
        // The slice must be exactly one character; if not, only its last byte is taken and the
        // rest is tried again in the next round.
        if (character.bytes != start - begin) {
            begin = start - 1; // a stray byte
            character = {static_cast<unsigned char>(text[begin]), 1};
        }
        const std::size_t next = used + width_of(character.code);
        if (next > width) {
            break;
        }
        used = next;
        start = begin;
    }
    return std::string(ellipsis) + std::string(text.substr(start));
}

} // namespace Cli
