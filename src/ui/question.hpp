// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

// A question the window asks the person in a modal box: its texts, written
// by the window logic; the view draws them and says which button was pressed.
struct Question {
    std::string title;
    std::string text;
    std::string go_on;  // the first button: the answer "yes"
    std::string cancel; // the other one, and the answer when the box is closed
};
