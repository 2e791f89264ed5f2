// The ids of the test application's resources (testapp.rc), shared by the script and the tests of
// the application framework.
#pragma once

#define IDR_TESTAPP 100      // the document template: menu, accelerators and template string
#define IDB_TESTTOOLBAR 101  // four 16 x 15 images: a square, a triangle, a plus, a cross

// A dialog with an edit, a check box, a radio group, a list and OK, Cancel and Help.
#define IDD_EXCHANGE 110
#define IDC_NAME 1001
#define IDC_BOLD 1002
#define IDC_SMALL 1003
#define IDC_MEDIUM 1004
#define IDC_LARGE 1005
#define IDC_COLOURS 1006

// Three property pages, each with one edit.
#define IDD_PAGE_ONE 121
#define IDD_PAGE_TWO 122
#define IDD_PAGE_THREE 123
#define IDC_PAGE_EDIT 1101

// A modeless tool window with two edits and a button, and a dialog bar.
#define IDD_TOOLWINDOW 130
#define IDC_FIRST 1301
#define IDC_SECOND 1302
#define IDC_PUSH 1303
#define IDD_BAR 140
#define IDC_BAR_BUTTON 1401
#define IDC_BAR_TEXT 1402

// A dialog with an owner-drawn list box.
#define IDD_OWNERLIST 150
#define IDC_OWNERLIST 1501

// A file-open dialog template with a note edit of its own beside the common dialog's controls.
#define IDD_PICKFILE 160
#define IDC_NOTE 1601

// Commands of the test menu.
#define ID_ROUTE_VIEW 32801
#define ID_ROUTE_DOC 32802
#define ID_ROUTE_FRAME 32803
#define ID_ROUTE_APP 32804
#define ID_ROUTE_VIEW_AND_DOC 32805
#define ID_ROUTE_NONE 32806
#define ID_ROUTE_EX 32807
#define ID_ROUTE_DISABLED 32808
#define ID_ROUTE_CHECKED 32809
#define ID_ROUTE_RANGE_FIRST 32810
#define ID_ROUTE_RANGE_LAST 32812
