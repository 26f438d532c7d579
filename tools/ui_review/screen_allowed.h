// Clipping by design: whether a screen check's finding is one the screens ask for.
#pragma once

#include "tools/ui_review/screen_check.h"

// The reason when the issue is clipping by design, else nullptr.
const char *screen_issue_allowed(const screen_issue_t &issue);
