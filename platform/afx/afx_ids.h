// The framework's command ids, string ids, window ids and private messages. The values the
// system's code spells out are kept; the rest are the framework's own choice, all in the ranges
// the framework reserves (commands and strings 0xE000 and up, window ids 0xE800 and up, messages
// 0x0360 to 0x037F).
#pragma once

// Commands.
#define ID_FILE_NEW 57600
#define ID_FILE_OPEN 57601
#define ID_FILE_CLOSE 57602
#define ID_FILE_SAVE 57603
#define ID_FILE_SAVE_AS 57604
#define ID_FILE_MRU_FILE1 57616
#define ID_FILE_MRU_FILE2 57617
#define ID_FILE_MRU_FILE3 57618
#define ID_FILE_MRU_FILE4 57619
#define ID_APP_ABOUT 57664
#define ID_APP_EXIT 57665
#define ID_HELP 57669
#define ID_DEFAULT_HELP 57670
#define ID_APPLY_NOW 0xEA00  // 59904

// Strings: the application title and the idle prompt are the program's; the framework's own
// texts (afx.rc) follow.
#define AFX_IDS_APP_TITLE 57344       // 0xE000
#define AFX_IDS_IDLEMESSAGE 57345     // 0xE001
#define AFX_IDS_SAVE_CHANGES 61696    // "Save changes to %1?"
#define AFX_IDS_MAXCHARS 61697        // "Please enter no more than %1 characters."
#define AFX_IDS_HELP_FAILED 61698     // help could not be started
#define AFX_IDS_OPENFILE 61699        // "Open"
#define AFX_IDS_SAVEFILE 61700        // "Save As"
#define AFX_IDS_ALLFILTER 61701       // "All Files (*.*)"
#define AFX_IDS_UNTITLED 61702        // "Untitled"
#define AFX_IDS_OPEN_FAILED 61703     // "Cannot open the file %1."
#define AFX_IDS_SAVE_FAILED 61704     // "Cannot save the file %1."
#define AFX_IDS_PROPSHT_OK 61705      // "OK"
#define AFX_IDS_PROPSHT_CANCEL 61706  // "Cancel"
#define AFX_IDS_PROPSHT_APPLY 61707   // "&Apply Now"
#define AFX_IDS_PROPSHT_HELP 61708    // "&Help"
#define AFX_IDS_CLOSE 61988           // "Close"

// Prompt ids of the framework's own message boxes (m_dwPromptContext while they are up).
#define AFX_IDP_ASK_TO_SAVE 61696
#define AFX_IDP_PARSE_STRING_SIZE 61697
#define AFX_IDP_FAILED_TO_LAUNCH_HELP 61698
#define AFX_IDP_FAILED_TO_OPEN_DOC 61703
#define AFX_IDP_FAILED_TO_SAVE_DOC 61704

// Window ids.
#define AFX_IDW_TOOLBAR 0xE800     // 59392
#define AFX_IDW_STATUS_BAR 0xE801  // 59393
#define AFX_IDW_DIALOGBAR 0xE805
#define AFX_IDW_PANE_FIRST 0xE900   // the view of a frame
#define AFX_IDC_TAB_CONTROL 0xE910  // the tab row of a property sheet

// The framework's private messages.
// wParam: a string id to show in the frame's message pane, or 0 for the text in lParam.
#define WM_SETMESSAGESTRING 0x0362
// wParam: TRUE to disable what has no handler. A bar updates its buttons through its owner.
#define WM_IDLEUPDATECMDUI 0x0363
// wParam 0, lParam 0 (the help id of the command, if any): TRUE when the window gave help.
#define WM_COMMANDHELP 0x0365

// Command codes of CCmdTarget::OnCmdMsg: a command, or the update of its user-interface item. A
// control notification travels as its own notification code.
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI (-1)

// Help contexts the framework adds to an id (the high word says what kind of id it was).
#define HID_BASE_COMMAND 0x00010000L
#define HID_BASE_RESOURCE 0x00020000L
#define HID_BASE_PROMPT 0x00030000L
