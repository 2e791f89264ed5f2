// Resource and control ids of the setup toolkit's dialogs and icon (resources/setupkit.rc).
#pragma once

// The setup message dialog.
#define IDD_TSTK_MESSAGE 4101
#define IDC_TSTK_ICON 4000
#define IDC_TSTK_TEXT 4005
#define IDC_TSTK_BACK 4100

// The copy progress dialog.
#define IDD_TSTK_PROGRESS 4103
#define IDC_TSTK_SOURCE 4002
#define IDC_TSTK_DESTINATION 4003
#define IDC_TSTK_GAUGE 4004

// The Select Directory dialog (a template of the file-open dialog).
#define IDD_TSTK_DIRECTORY 1536
#define IDC_TSTK_DIRECTORY 1013

// The background window's icon.
#define IDI_TSTK_SETUP 4147
