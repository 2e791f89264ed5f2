// Ids shared by templates.rc and its tests.
#pragma once

#define IDD_FULL 100
#define IDM_MAIN 50
#define IDA_MAIN 60
#define IDB_LOGO 70
#define IDC_EDIT 200
#define IDC_LIST 220
#define IDOK_ 1
#define IDM_OPEN 101
