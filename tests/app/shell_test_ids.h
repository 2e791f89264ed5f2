// The ids of the shell tests' own resources (test_shell.rc): the windows of the fake build and
// publishing services.
#pragma once

#define IDD_FAKE_RESULTS 7001
#define IDD_FAKE_DIALOG 7002
#define IDD_FAKE_PAGE 7003
#define IDC_FAKE_TEXT 7010
#define IDC_FAKE_EDIT 7011
