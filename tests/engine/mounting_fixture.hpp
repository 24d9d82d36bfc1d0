// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/utf8_path.hpp"
#include "engine/mirror_fixture.hpp"

#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <vector>

namespace zembrill_test {

// The mirror's fixture with mounts of its own, lazily unmounted at the end:
// a small file system, or another path to a folder (a bind mount). Each
// returns false where mounting is not allowed; the test then skips.
class MountingTest : public MirrorTest {
protected:
    void TearDown() override
    {
        for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) {
            ::umount2(it->c_str(), MNT_DETACH);
        }
        MirrorTest::TearDown();
    }

    bool mount_tmpfs(const std::string& relative)
    {
        std::filesystem::create_directories(FileUtils::to_path(path(relative)));
        if (::mount("tmpfs", path(relative).c_str(), "tmpfs", 0, "size=4m") != 0) {
            return false;
        }
        mounts_.push_back(path(relative));
        return true;
    }

    // `to` becomes another path to the folder `from`.
    bool bind(const std::string& from, const std::string& to)
    {
        std::filesystem::create_directories(FileUtils::to_path(path(to)));
        if (::mount(path(from).c_str(), path(to).c_str(), nullptr, MS_BIND, nullptr) != 0) {
            return false;
        }
        mounts_.push_back(path(to));
        return true;
    }

private:
    std::vector<std::string> mounts_;
};

} // namespace zembrill_test
