// SPDX-License-Identifier: Apache-2.0
#include "cli/line_stream.hpp"

namespace Cli {

// Gathers characters in line_ and calls the sink at each "\n", or at destruction for an unfinished
// last line. The base starts without a buffer because buffer_ is built after it; rdbuf then
// attaches it and clears the error state.
LineStream::LineStream(Sink sink) : std::ostream(nullptr), buffer_(std::move(sink))
{
    rdbuf(&buffer_);
}

LineStream::~LineStream()
{
    buffer_.finish();
}

void LineStream::Buffer::finish()
{
    if (!line_.empty()) {
        sink_(line_);
        line_.clear();
    }
}

// No put area is set, so "a\nb" passes here character by character: "a" is sent, "b" waits.
LineStream::Buffer::int_type LineStream::Buffer::overflow(int_type character)
{
    if (traits_type::eq_int_type(character, traits_type::eof())) {
        return traits_type::not_eof(character);
    }
    const char c = traits_type::to_char_type(character);
    if (c == '\n') {
        sink_(line_);
        line_.clear();
    } else {
        line_.push_back(c);
    }
    return character;
}

std::streamsize LineStream::Buffer::xsputn(const char* text, std::streamsize count)
{
    for (std::streamsize i = 0; i < count; ++i) {
        overflow(traits_type::to_int_type(text[i]));
    }
    return count;
}

} // namespace Cli
