// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <ostream>
#include <streambuf>
#include <string>

namespace Cli {

// An output stream that hands each finished line (without its "\n") to a
// function: the engine's "Skipped: ..." lines reach standard error through
// the progress panel, which takes its line out of their way first.
class LineStream : public std::ostream {
public:
    using Sink = std::function<void(const std::string& line)>;

    explicit LineStream(Sink sink);
    LineStream(const LineStream&) = delete;
    LineStream& operator=(const LineStream&) = delete;
    ~LineStream() override;

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(Sink sink) : sink_(std::move(sink)) {}
        void finish();

    protected:
        int_type overflow(int_type character) override;
        std::streamsize xsputn(const char* text, std::streamsize count) override;

    private:
        Sink sink_;
        std::string line_;
    };

    Buffer buffer_;
};

} // namespace Cli
