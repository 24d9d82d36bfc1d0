// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "cli/run.hpp"
#include "core/utf8_path.hpp"
#include "support/temp_tree.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <stop_token>
#include <string>
#include <vector>

namespace zembrill_test {

// What one run of the command gave back.
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Every entry below a folder: its relative path (with "/") and its size, -1
// for a folder. Two equal snapshots hold the same names and sizes.
inline std::map<std::string, std::int64_t> snapshot(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::int64_t> entries;
    const fs::path root = FileUtils::to_path(folder);
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        const std::u8string relative = it->path().lexically_relative(root).generic_u8string();
        const std::int64_t size = it->is_directory() ? -1 : static_cast<std::int64_t>(it->file_size());
        entries[std::string(relative.begin(), relative.end())] = size;
    }
    return entries;
}

// Two trees in a temporary folder: "left" (a.txt of 5 bytes, sub/b.bin of
// 3000) and what a test makes beside it. Arguments name them through
// {left}, {right}, {same}, {drifted}, {missing} and {root} ({few} and
// {many} name the folders of the same names a test makes).
class CliTest : public TempTree {
protected:
    void SetUp() override
    {
        TempTree::SetUp();
        build("left", {{"a.txt", 5}, {"sub/", 0}, {"sub/b.bin", 3000}});
        build("same", {{"a.txt", 5}, {"sub/", 0}, {"sub/b.bin", 3000}});
        // b.bin of another size, an extra file, a.txt missing.
        build("drifted", {{"sub/", 0}, {"sub/b.bin", 10}, {"extra.txt", 7}});
        build("right", {});
    }

    std::string expand(const std::string& argument) const
    {
        std::string result = argument;
        for (const char* name : {"left", "right", "same", "drifted", "missing", "root", "few", "many"}) {
            const std::string marker = std::string("{") + name + "}";
            const std::string value = std::string(name) == "root" ? root_ : path(name);
            for (std::size_t at = result.find(marker); at != std::string::npos; at = result.find(marker)) {
                result.replace(at, marker.size(), value);
            }
        }
        return result;
    }

    CliRun run(const std::vector<std::string>& arguments, bool terminal = false, std::stop_token stop = {})
    {
        std::vector<std::string> expanded;
        for (const std::string& argument : arguments) {
            expanded.push_back(expand(argument));
        }
        std::ostringstream out;
        std::ostringstream err;
        Cli::Environment environment{out, err, terminal, 60, stop};
        environment.config = config_;
        CliRun result;
        result.status = Cli::run(expanded, environment);
        result.out = out.str();
        result.err = err.str();
        return result;
    }

    // Where the runs are logged; none unless a test names a place.
    std::optional<FileUtils::ConfigLocation> config_;
};

} // namespace zembrill_test
