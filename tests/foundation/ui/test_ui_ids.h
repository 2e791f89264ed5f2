// Ids of the foundation window tests' own resources (test_ui.rc).
#pragma once

#define ID_BAR_CONTROL 32850  // a push button placed on a tool bar
#define IDD_VLIST 9300        // two virtual lists (plain and owner-drawn) under an edit
#define IDC_VLIST 100
#define IDC_VLIST_OWNER 101
#define IDC_VLIST_ABOVE 102
