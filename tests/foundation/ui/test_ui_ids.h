// Ids of the foundation window tests' own resources (test_ui.rc).
#pragma once

#define ID_BAR_CONTROL 32850  // a push button placed on a tool bar
