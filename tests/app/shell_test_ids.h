// The ids of the shell tests' own resources (test_shell.rc): the windows of the fake build and
// publishing services.
#pragma once

#define IDD_FAKE_RESULTS 7001
#define IDD_FAKE_DIALOG 7002
#define IDC_FAKE_TEXT 7010
#define IDD_NODE_LISTS 7003  // a node list and a hotword list
#define IDC_NODE_LIST 7020
#define IDC_HOTWORD_LIST 7021
#define IDD_FILE_LIST 7004  // a project file list
#define IDC_FILE_LIST 7022
