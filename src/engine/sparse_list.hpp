// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace FileSync {

// A list that is nearly always empty, kept in one pointer until it holds
// something: the plan has one per left folder (what the right holds in
// excess there, the files that could not be asked about), and a tree may have
// a hundred thousand folders, where an empty std::vector takes 24 bytes each.
template <typename T>
class SparseList {
public:
    SparseList() = default;
    SparseList& operator=(std::vector<T>&& items)
    {
        items_ = items.empty() ? nullptr : std::make_unique<std::vector<T>>(std::move(items));
        return *this;
    }

    bool empty() const { return !items_; }
    std::size_t size() const { return items_ ? items_->size() : 0; }

    template <typename... Args>
    T& emplace_back(Args&&... args)
    {
        if (!items_) {
            items_ = std::make_unique<std::vector<T>>();
        }
        return items_->emplace_back(std::forward<Args>(args)...);
    }
    void push_back(T item) { emplace_back(std::move(item)); }
    // Drops the items `drop` picks; empty again when none is left.
    template <typename Drop>
    void erase_if(const Drop& drop)
    {
        if (items_) {
            std::erase_if(*items_, drop);
            if (items_->empty()) {
                items_.reset();
            }
        }
    }

    T* begin() { return items_ ? items_->data() : nullptr; }
    T* end() { return items_ ? items_->data() + items_->size() : nullptr; }
    const T* begin() const { return items_ ? items_->data() : nullptr; }
    const T* end() const { return items_ ? items_->data() + items_->size() : nullptr; }

private:
    std::unique_ptr<std::vector<T>> items_; // none while empty
};

} // namespace FileSync
