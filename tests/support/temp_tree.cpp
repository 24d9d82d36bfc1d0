// SPDX-License-Identifier: Apache-2.0
#include "support/temp_tree.hpp"

#include "core/path_text.hpp"
#include "core/utf8_path.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zembrill_test {

namespace fs = std::filesystem;

// Gives a test its own folder under the system's temporary directory, and fills, reads and lists
// it by relative path. SetUp must run before the other methods, because it sets the root_ that
// path() joins names onto; TearDown deletes that folder with all it holds.
void TempTree::SetUp()
{
    static std::atomic<unsigned> serial{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // The serial keeps folders of one process apart even when the clock gives the same stamp
    // twice: the names then end in "-0" and "-1".
    const fs::path folder =
        fs::temp_directory_path() /
        FileUtils::to_path("zembrill-test-" + std::to_string(stamp) + "-" + std::to_string(serial++));
    fs::create_directories(folder);
    root_ = FileUtils::to_utf8(folder);
}

void TempTree::TearDown()
{
    // Taking an error code keeps a failed clean-up from throwing.
    std::error_code ignored;
    fs::remove_all(FileUtils::to_path(root_), ignored);
}

std::string TempTree::path(const std::string& relative) const
{
    if (relative.empty()) {
        return root_;
    }
    std::string native = relative;
    if (FileUtils::native_style == FileUtils::PathStyle::windows) {
        for (char& c : native) {
            if (c == '/') {
                c = '\\';
            }
        }
    }
    return FileUtils::join_path(root_, native);
}

void TempTree::build(const std::string& folder, const std::vector<Entry>& entries) const
{
    fs::create_directories(FileUtils::to_path(path(folder)));
    for (const Entry& entry : entries) {
        // With an empty folder the prefix is left out, or "a.txt" would become "/a.txt".
        const std::string relative = folder.empty() ? entry.path : folder + "/" + entry.path;
        if (!entry.path.empty() && entry.path.back() == '/') {
            fs::create_directories(FileUtils::to_path(path(relative)));
        } else {
            write_file(relative, entry.size);
        }
    }
}

void TempTree::write_file(const std::string& relative, std::uint64_t size, char fill) const
{
    const fs::path file = FileUtils::to_path(path(relative));
    // Creates the parents, so an entry "a/b.txt" needs no "a/" listed before it.
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << std::string(size, fill);
}

std::vector<std::string> TempTree::names_in(const std::string& relative) const
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(FileUtils::to_path(path(relative)))) {
        names.push_back(FileUtils::to_utf8(entry.path().filename()));
    }
    // Directory order is unspecified; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::string TempTree::read_file(const std::string& relative) const
{
    // A file that cannot be opened reads as "", just like an empty one.
    std::ifstream in(FileUtils::to_path(path(relative)), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace zembrill_test
