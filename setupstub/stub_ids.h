// Resource and control ids of the setup program (resources/setupstub.rc).
#pragma once

// The "Initializing Setup..." dialog and its text.
#define IDD_STUB_INIT 103
#define IDC_STUB_INIT_TEXT 1000
// The program's icon.
#define IDI_STUB 104
