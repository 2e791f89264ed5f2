// Resource and control ids of the Structure Wizard: its seven pages, its panel bitmap and the
// controls of the pages. Shared by the wizard's code and resources/designers.rc.
#pragma once

#define IDD_STRUCTURE_FILE_PAGE 210
#define IDD_STRUCTURE_STYLES_PAGE 211
#define IDD_STRUCTURE_APPLY_PAGE 212
#define IDD_STRUCTURE_NODE_ID_PAGE 213
#define IDD_STRUCTURE_INDEX_PAGE 214
#define IDD_STRUCTURE_ORDER_PAGE 215
#define IDD_STRUCTURE_FINISH_PAGE 216
#define IDB_STRUCTURE_WIZARD 242

// Page 0: the rule file and where its styles come from.
#define IDC_STRUCTURE_PATH 446
#define IDC_STRUCTURE_BROWSE 447
#define IDC_USE_HEADINGS 448
#define IDC_CHOOSE_STYLES 449
#define IDC_HEADING_LEVELS 450
#define IDC_HEADING_LEVELS_TEXT 451
#define IDC_HEADING_LEVELS_TAIL 452
// Page 1: the documents the structure applies to (page 5 lists them in its own list 1013).
#define IDC_APPLY_ALL 453
#define IDC_APPLY_CHOSEN 454
#define IDC_WIZARD_FILES 1013
// Page 2: the styles, and the buttons that move an item (page 5 uses them too).
#define IDC_WIZARD_STYLES 1007
#define IDC_MOVE_UP 1016
#define IDC_MOVE_DOWN 1018
// Page 3: the node ids.
#define IDC_ALL_HIGHER_LEVELS 458
#define IDC_TOP_LEVELS 459
#define IDC_TOP_LEVEL_COUNT 457
#define IDC_TOP_LEVELS_TAIL 456
#define IDC_LEVEL_SEPARATOR 385
// Page 4: the index template (its radio buttons reuse 458 and 459).
#define IDC_SKIP_INDEX 458
#define IDC_MAKE_INDEX 459
#define IDC_INDEX_NAME 232
#define IDC_INDEX_FILE_TEXT 462
#define IDC_INDEX_FILE 1022
