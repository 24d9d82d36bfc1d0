// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/fs_error.hpp"
#include "engine/mirror.hpp"

#include <exception>
#include <string>

// The sentences of failures, made where they are shown (the window, the
// command line) from the values the engine and core hand over. The window's
// action line and the terminal share these English sentences.

namespace FileUtils {

// The one sentence for a failure: the system's error number and text and the
// path (or paths) it concerns, as "[Errno 13] Permission denied: 'path'"; for
// a RunErrc code, its own sentence naming the path (and other path) it needs.
std::string describe(const std::error_code& code, const std::string& path, const std::string& other_path = {});

// Why an entry failed, in one line: the failure's sentence, each of its
// causes' after it ("…: [Errno 13] Permission denied: 'path'").
std::string reason(const Failure& failure);

// The two-line form of a failure for the action line and the terminal:
// "Error with {path}" and why; a refusal that names its folders is its own
// sentence.
std::string describe(const Failure& failure);

// What an exception that ends an operation says: a file operation's failure
// in describe's words, any other its own text.
std::string describe(const std::exception& error);

} // namespace FileUtils

namespace FileSync {

// The failure that ended a run in describe's two-line form; a refusal for
// want of space, or for the mass of changes, with the figures judged.
std::string describe(const MirrorResult& result);

} // namespace FileSync
