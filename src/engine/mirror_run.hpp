// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/folder.hpp"
#include "core/fs_error.hpp"
#include "engine/mirror.hpp"
#include "engine/progress.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <system_error>

namespace FileSync {

// One mirror run as each of its pieces sees it: the two items, the options,
// where it tells what happens, the result so far, and whether it is over.
// A piece that meets a stop request or a failure that ends the run returns;
// every pass checks `over()` before its next step.
class MirrorRun {
public:
    MirrorRun(const std::string& dir1, const std::string& dir2, MirrorProgress& progress,
              const MirrorOptions& options);

    const std::string& dir1; // the left item as named
    const std::string& dir2; // the right item as named
    MirrorProgress& progress;
    const MirrorOptions& options;
    MirrorResult result;

    // Seconds on the run's clock.
    double now() const { return clock_(); }

    // Once asked for, a stop holds; a run that a failure ended is over too.
    bool stop_requested();
    // The copy in hand was stopped part way: the run ends here.
    void stop() { stopped_ = true; }
    // Whether the run has written anything when it ends.
    enum class Written { nothing, something };
    // Ends the run with `failure` (the first one holds); one that has
    // written nothing is refused.
    void end(const FileUtils::Failure& failure, Written written = Written::something);
    // Whether a stop request ended the run.
    bool stopped() const { return stopped_; }
    // Whether a failure ended the run.
    bool ended() const { return ended_; }
    // Whether the run goes no further.
    bool over() const { return stopped_ || ended_; }

    // Tells the options' listener of a write decided on.
    void announce(PlannedKind kind, const std::string& path, std::uint64_t size = 0,
                  const std::string& from = {}) const;
    // Something the run leaves out, told as it happens.
    void report(const FileUtils::Failure& failure);
    // `path` left out for `error`, which concerns `described` (the path by default).
    void report(const std::string& path, const std::error_code& error, const std::string& described = {});

    // The folder the copy goes into, which must be there: a copy drive that
    // is not plugged in refuses the run (`shown` names the copy folder),
    // never has folders made on another disk. Empty when refused.
    FileUtils::Folder open_copy_root(const std::string& path, const std::string& shown);

private:
    std::function<double()> clock_;
    bool stopped_ = false;
    bool ended_ = false;
};

} // namespace FileSync
