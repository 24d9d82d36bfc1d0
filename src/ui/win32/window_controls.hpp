// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <windows.h>

// Identifiers of the window's controls; none is IDOK or IDCANCEL.
inline constexpr int left_button_id = 101;
inline constexpr int right_button_id = 102;
inline constexpr int left_list_id = 111;
inline constexpr int right_list_id = 112;
inline constexpr int sync_button_id = 120;
inline constexpr int keep_versions_id = 121;
inline constexpr int stop_button_id = 122;
inline constexpr int problems_button_id = 123;
inline constexpr int compare_times_id = 124;
inline constexpr int exclusions_button_id = 125;
// The subclass of both lists.
inline constexpr UINT_PTR list_subclass = 1;
