// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace faultfs {

// One line of the control file:
//
//   OP PATH [errno=NAME] [after=N] [short=N]   a call on a path fails
//   nth N [errno=NAME]                         the Nth counted call fails
//
// OP is one of the server's calls: getattr (a lookup is one), opendir,
// readdir, open, create, read, write, flush (what close() returns; "release"
// and "close" name it too, as the kernel drops a release's answer), fsync,
// fsyncdir, mkdir, rmdir, unlink, rename and link (either path matches),
// symlink, readlink, chmod, chown, truncate, utimens, access.
// PATH is relative to the mount's root ("." is the root itself); `*` stands
// for any run of characters within a name, `**` for any run across names, so
// `sub/**` is everything below sub. errno defaults to EIO.
// `after=K` on readdir hands over K names (dot entries aside), then fails;
// on read and write it hands over the bytes before offset K, then fails.
// `short=N` on read ends the file at N for its reader, without an error.
struct Rule {
    std::string op;      // "read", "readdir", ...; "nth" for the sweep's rule
    std::string pattern; // empty for "nth"
    int error = 5;       // EIO
    std::optional<std::uint64_t> after; // readdir: entries, read and write: bytes handed over first
    std::optional<std::uint64_t> short_at; // read: the file ends here
    std::uint64_t nth = 0;
};

// The rules of a control file's text; a line it cannot read is reported in
// `bad` (one sentence a line) and left out, so a typo in a test shows.
struct Rules {
    std::vector<Rule> rules;
    std::vector<std::string> bad;
};

Rules parse_rules(std::string_view text);

// Whether `path` (relative to the root, "" for the root) matches `pattern`.
bool path_matches(std::string_view pattern, std::string_view path);

// The error number for a name such as "EIO" or "ENOSPC", or a number; 0 when unknown.
int errno_named(std::string_view name);

} // namespace faultfs
