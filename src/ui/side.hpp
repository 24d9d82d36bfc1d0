// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// One side of the window: its root, and the rows of its list with the item
// each row holds. The root is read by workers; the rows belong to the
// interface thread.
class Side {
public:
    explicit Side(std::string path) : path_(std::move(path)) {}
    Side(const Side&) = delete;
    Side& operator=(const Side&) = delete;

    std::string path() const;
    // A new root, not yet seen by a refresh.
    void set_path(std::string path);
    // Whether the root was there when a refresh last looked (false until
    // one has): the folder dialog opens there without asking the disk on
    // the interface thread. A look at a root since replaced is ignored.
    bool root_seen() const;
    void note_root_seen(const std::string& path, bool exists);

    // Rows as drawn, and beside each the exact name of its item (none for
    // an empty row): a name that is not valid UTF-8 is drawn otherwise.
    void set_rows(std::vector<std::string> rows, std::vector<std::optional<std::string>> items,
                  std::unordered_map<std::string, std::size_t> indices);
    const std::vector<std::string>& rows() const { return rows_; }
    std::optional<std::string> item_at(std::size_t row) const;
    std::optional<std::size_t> row_of(const std::string& item) const;
    void set_row(std::size_t row, std::string text);

private:
    mutable std::mutex mutex_;
    std::string path_;
    bool root_seen_ = false;
    std::vector<std::string> rows_;
    std::vector<std::optional<std::string>> items_;
    std::unordered_map<std::string, std::size_t> indices_;
};

// The root as its label shows it: "\" shown as "/", then "...".
std::string path_label_text(const std::string& path);
