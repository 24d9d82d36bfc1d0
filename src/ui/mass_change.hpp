// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "engine/mirror.hpp"
#include "ui/question.hpp"

#include <string>

// The question before a run that would delete or replace most of the copy
// `copy`, in the window's language, from what the mirror judged before its
// first write: both figures, and what becomes of the old files.
Question mass_change_question(const FileSync::PlannedChange& change, const std::string& copy);
