// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/folder.hpp"

#include <algorithm>
#include <tuple>
#include <vector>

namespace FileUtils {

// Identities gathered first (every folder a walk listed), then asked about:
// kept sorted in one array once `seal` is called, 24 bytes each, where a
// hashed set takes about twice that in nodes and buckets. Asked about before
// it is sealed, it still answers, by looking through all of them.
class IdentitySet {
public:
    void insert(const Identity& id)
    {
        items_.push_back(id);
        sealed_ = false;
    }

    // Sorts what was gathered and gives back the room to spare.
    void seal()
    {
        std::sort(items_.begin(), items_.end(), before);
        items_.erase(std::unique(items_.begin(), items_.end()), items_.end());
        items_.shrink_to_fit();
        sealed_ = true;
    }

    bool contains(const Identity& id) const
    {
        if (sealed_) {
            return std::binary_search(items_.begin(), items_.end(), id, before);
        }
        return std::find(items_.begin(), items_.end(), id) != items_.end();
    }

private:
    static bool before(const Identity& a, const Identity& b)
    {
        return std::tie(a.known, a.device, a.index) < std::tie(b.known, b.device, b.index);
    }

    std::vector<Identity> items_;
    bool sealed_ = true;
};

} // namespace FileUtils
