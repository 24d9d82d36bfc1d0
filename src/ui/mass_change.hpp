// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ui/question.hpp"

#include <cstdint>
#include <string>

// What a mirror tells before its first write when it would delete or
// replace most of the copy: the figures the window's question is made of.
struct MassChange {
    std::int64_t right_files = 0;    // files the right item holds now
    std::int64_t files_deleted = 0;  // right files the run would delete
    std::int64_t files_replaced = 0; // right files the run would replace
    std::uint64_t bytes_to_write = 0;
    std::uint64_t bytes_free = 0;
    bool versions = false;           // what is deleted or replaced would be kept in the versions
};

// The question before such a run, in the window's language: both figures,
// the copy it concerns, and what becomes of the old files.
Question mass_change_question(const MassChange& change, const std::string& copy);
