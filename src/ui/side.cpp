// SPDX-License-Identifier: Apache-2.0
#include "ui/side.hpp"

#include "core/path_text.hpp"

#include <algorithm>

// Holds one side's root and list rows, and makes the text of its root label, where "C:\Data"
// becomes "C:/Data..." on Windows. The mutex covers the root and its seen flag, which workers
// share; the row functions take no lock and must stay on the interface thread.
std::string path_label_text(const std::string& path)
{
    std::string text = path;
    // Elsewhere a backslash is an ordinary character in a name and is kept.
    if (FileUtils::native_style == FileUtils::PathStyle::windows) {
        std::replace(text.begin(), text.end(), '\\', '/');
    }
    return text + "...";
}

std::string Side::path() const
{
    std::lock_guard lock(mutex_);
    return path_;
}

// Root and flag change under one lock, so a new root is not paired with the old root's flag.
void Side::set_path(std::string path)
{
    std::lock_guard lock(mutex_);
    path_ = std::move(path);
    root_seen_ = false;
}

bool Side::root_seen() const
{
    std::lock_guard lock(mutex_);
    return root_seen_;
}

void Side::note_root_seen(const std::string& path, bool exists)
{
    std::lock_guard lock(mutex_);
    if (path == path_) {
        root_seen_ = exists;
    }
}

// The three tables describe the same rows and are replaced together; their sizes are not compared
// here.
void Side::set_rows(std::vector<std::string> rows, std::vector<std::optional<std::string>> items,
                    std::unordered_map<std::string, std::size_t> indices)
{
    rows_ = std::move(rows);
    items_ = std::move(items);
    indices_ = std::move(indices);
}

// Gives nothing both for a row past the end and for a row without an item.
std::optional<std::string> Side::item_at(std::size_t row) const
{
    return row < items_.size() ? items_[row] : std::nullopt;
}

std::optional<std::size_t> Side::row_of(const std::string& item) const
{
    const auto found = indices_.find(item);
    return found == indices_.end() ? std::nullopt : std::optional<std::size_t>(found->second);
}

// Changes the drawn text only, so item_at and row_of still answer with the exact name.
void Side::set_row(std::size_t row, std::string text)
{
    if (row < rows_.size()) {
        rows_[row] = std::move(text);
    }
}
