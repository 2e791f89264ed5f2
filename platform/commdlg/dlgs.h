// The ids of the standard controls in the common dialogs' templates, under their customary short
// names. Kept apart from commdlg.h so that only code that builds or drives such a template sees
// these lower-case macros.
#pragma once

#define chx1 0x0410
#define psh15 0x040E
#define stc1 0x0440
#define stc2 0x0441
#define stc3 0x0442
#define stc4 0x0443
#define lst1 0x0460
#define lst2 0x0461
#define cmb1 0x0470
#define cmb2 0x0471
#define edt1 0x0480
#define stc5 0x0444
