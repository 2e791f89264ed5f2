// Resource and control ids of the link windows (Link Browser, Link Properties, the Reference and
// Macro Editors), the mark-up dialogs and the Insert View dialog, with the link bitmaps they
// draw. Shared by their code, their resource script and the tests.
#pragma once

// Dialog templates.
#define IDD_RAW_HTML 169
#define IDD_HOTWORDS 171
#define IDD_LINK_PROPERTIES 193
#define IDD_MACRO_EDITOR 197
#define IDD_REFERENCE_EDITOR 198
#define IDD_LINKS_TO_NODES 199
#define IDD_CREATE_NODE 222
#define IDD_INSERT_VIEW 224
#define IDD_INCLUDE_PICTURE 225
#define IDD_NODE_REFERENCES 231
#define IDD_HORIZONTAL_RULE 236

// The 16 x 16 icons of file categories, nodes and hotword links, on RGB(128, 0, 128), which is
// drawn as the window colour.
#define IDB_ICON_DOCUMENTS 182
#define IDB_NODE_INDEX 183
#define IDB_NODE_VIDEO 184
#define IDB_NODE_MIDI 185
#define IDB_NODE_SOUND 186
#define IDB_ICON_SYNONYMS 187
#define IDB_ICON_COMMON_WORDS 188
#define IDB_ICON_HYPERLINK_RULES 189
#define IDB_ICON_STRUCTURE_RULES 190
#define IDB_ICON_FILE 191
#define IDB_NODE_PLAIN 192
#define IDB_ICON_193 193
#define IDB_LINK_MACRO 194
#define IDB_LINK_REFERENCE 195
#define IDB_LINK_POPUP 196
#define IDB_LINK_JUMP 197
#define IDB_LINK_FLIP 198
#define IDB_NODE_PICTURE 199
#define IDB_LINK_FLOATING 200
#define IDB_LINK_WEB 201
#define IDB_LIST_HEADER 202
#define IDB_ICON_PALETTE 227

// The macro commands the Macro Editor offers, in order.
#define IDS_MACRO_FIRST 4000
#define IDS_MACRO_LAST 4033

// Controls shared by several of the windows.
#define IDC_NODE_ID 233  // node or view id edit
#define IDC_DELETE 155
#define IDC_EDIT_LINK 1014
#define IDC_HOTWORD_ID 1030

// Link Browser pages.
#define IDC_HOTWORD_LIST 2000
#define IDC_FIND_IN_FILES 240
#define IDC_CLEAN_UP 241
#define IDC_BROWSER_NODE_LIST 234
#define IDC_LINKS_LIST 361
#define IDC_LINKS_HINT 362

// Link Properties.
#define IDC_KIND_NODE 234
#define IDC_KIND_MACRO 235
#define IDC_KIND_REFERENCE 236
#define IDC_KIND_WEB 237
#define IDC_LINKED_TO 353
#define IDC_EDIT_TARGET 358
#define IDC_LINK_BITMAP 359
#define IDC_BEHAVIOUR_GROUP 364
#define IDC_BEHAVIOUR_JUMP 337
#define IDC_BEHAVIOUR_FLIP 338
#define IDC_BEHAVIOUR_POPUP 339
#define IDC_BEHAVIOUR_FLOATING 340
#define IDC_BEHAVIOUR_FULL_SCREEN 341
#define IDC_BEHAVIOUR_SOUND 342
#define IDC_ISOLATED 244

// Edit Reference Link.
#define IDC_REFERENCE_LIST 226
#define IDC_CATEGORY 357
#define IDC_MOVE_UP 1016
#define IDC_MOVE_DOWN 1018
#define IDC_ADD_NODE 365
#define IDC_ADD_CATEGORY 366
#define IDC_REFERENCE_OK 549

// Macro Editor.
#define IDC_MACRO_TEXT 389
#define IDC_MACRO_COMMANDS 1007
#define IDC_MACRO_ADD 1006

// Raw HTML, Web Picture, Horizontal Rule.
#define IDC_RAW_HTML 290
#define IDC_PICTURE_FILE 467
#define IDC_PICTURE_ALT 470
#define IDC_PICTURE_LOWSRC 415
#define IDC_PICTURE_WIDTH 413  // also the rule's width
#define IDC_PICTURE_HEIGHT 414
#define IDC_PICTURE_VSPACE 416
#define IDC_PICTURE_HSPACE 417
#define IDC_CHOOSE_PICTURE 468
#define IDC_CHOOSE_LOWSRC 469
#define IDC_ALIGNMENT 384  // also the rule's alignment
#define IDC_SHOW_BORDER 471
#define IDC_BORDER_THICKNESS 385
#define IDC_RULE_THICKNESS 472
#define IDC_NON_SHADED 473

// Insert View.
#define IDC_BACKGROUND 529
#define IDC_DEFAULT_FRAMES 376
#define IDC_CUSTOM_FRAMES 377
#define IDC_CUSTOMISE 241
