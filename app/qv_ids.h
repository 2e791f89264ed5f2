// The program's resource and command ids: the main frame's resource (template string, menu,
// accelerators, icon and tool-bar strip), the About box, the strings of start-up, and the commands
// of the main menu and of the frame's system menu. Shared by the program's code and its resource
// script.
#pragma once

#define IDR_MAINFRAME 5         // the template string, menu 5, accelerators 5, icon 5, bitmap 5
#define IDD_ABOUTBOX 100        // the About box
#define IDB_ABOUT_PICTURE 148   // the product's picture in the About box
#define IDC_ABOUT_TITLE 204     // the About box's title line
#define IDC_ABOUT_VERSION 1003  // its version line
#define IDP_OLE_INIT_FAILED 178
#define IDS_UNCAUGHT_ERROR 2000

// The Markup Manager and the Select Documents dialog, with their controls.
#define IDD_MARKUP_MANAGER 237
#define IDD_DOCUMENT_SELECTOR 239
#define IDC_DOCUMENT_LIST 1013    // Select Documents: the documents
#define IDC_MARKUP_DOCUMENTS 536  // Markup Manager: the documents
#define IDC_MARKUP_SELECT_BY 384  // the rule file whose documents are selected
#define IDC_MARKUP_SELECT_ALL 299
#define IDC_MARKUP_TOGGLE_ALL 300
#define IDC_HOTWORD_NO_CHANGE 537  // the hotword actions, in order: no change, commit,
#define IDC_HOTWORD_COMMIT 538     // strip all, strip the rule-generated
#define IDC_HOTWORD_STRIP_ALL 539
#define IDC_HOTWORD_STRIP_GENERATED 540
#define IDC_NODE_NO_CHANGE 386  // the node actions, in the same order
#define IDC_NODE_COMMIT 387
#define IDC_NODE_STRIP_ALL 388
#define IDC_NODE_STRIP_GENERATED 389

// The main menu's commands (the framework's own ids serve New, Open, Close, Save, Save As, the
// recent projects, Exit and About).
#define ID_FILE_IMPORT 32768
#define ID_FILE_EXPORT 32771
#define ID_PROJECT_STATISTICS 32913
#define ID_PROJECT_FILES 32914
#define ID_PROJECT_EDIT_FILE 32916
#define ID_TOOLS_COMMON_WORDS 32858
#define ID_TOOLS_SYNONYMS 32859
#define ID_TOOLS_STRUCTURE_DESIGNER 32831
#define ID_TOOLS_HYPERLINK_DESIGNER 32840
#define ID_TOOLS_INDEX_EDITOR 32841
#define ID_TARGET_VIEWERS 32917
#define ID_TARGET_GENERAL 32918
#define ID_TARGET_QUORVEL 32919
#define ID_TARGET_WEB 32920
#define ID_BUILD_SCAN_CHANGES 32924
#define ID_BUILD_SCAN 32842
#define ID_BUILD_SCAN_ALL 32839
#define ID_BUILD_VALIDATE 32834
#define ID_BUILD_BUILD 32925
#define ID_BUILD_RESULTS 32926
#define ID_BUILD_TEST 32927
#define ID_BUILD_PUBLISH 32921
#define ID_BROWSE_NODES 32928
#define ID_BROWSE_LINKS 32929
#define ID_MARKUP_STRUCTURE_WIZARD 32854
#define ID_MARKUP_MANAGER 32981
#define ID_HELP_CONTENTS 32801
#define ID_HELP_SEARCH 32776
// No menu entry: the scan of the one document an automation client named.
#define ID_BUILD_SCAN_DOCUMENT 32933
// The designers' menus (209 Structure Designer, 216 HyperLink Designer) as the view routes them:
// the ranges of their commands and the two Test commands.
#define ID_SD_COMMANDS_1_FIRST 32846
#define ID_SD_COMMANDS_1_LAST 32850
#define ID_SD_COMMANDS_2_FIRST 32902
#define ID_SD_COMMANDS_2_LAST 32908
#define ID_SD_PROJECT_FILE_FIRST 32982
#define ID_SD_PROJECT_FILE_LAST 32987
#define ID_SD_TEST 32908
#define ID_HD_COMMANDS_1_FIRST 32868
#define ID_HD_COMMANDS_1_LAST 32874
#define ID_HD_RULE_PROPERTIES 32912
#define ID_HD_COMMANDS_2_FIRST 32930
#define ID_HD_COMMANDS_2_LAST 32932
#define ID_HD_PROJECT_FILE_FIRST 32934
#define ID_HD_PROJECT_FILE_LAST 32939
#define ID_HD_TEST 32932
// The frame's system menu.
#define ID_ALWAYS_ON_TOP 32770
