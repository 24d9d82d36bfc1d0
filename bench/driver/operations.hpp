// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ui/status_panel.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bench {

enum class Operation { check, count, mirror };

std::optional<Operation> parse_operation(std::string_view name);
const char* operation_name(Operation operation);

// Why the two paths cannot serve the operation, or empty when they can. The
// left side must be a folder; the right one too, except that a mirror may
// start from nothing.
std::string unusable_paths(Operation operation, const std::string& left, const std::string& right);

// The operation's own figures, each a name with its JSON value, or the text
// of the failure that ended it.
struct Figures {
    std::vector<std::pair<std::string, std::string>> fields;
    std::string failure;
};

Figures run_operation(Operation operation, const std::string& left, const std::string& right,
                      FileSync::StatusPanel& panel);

} // namespace bench
