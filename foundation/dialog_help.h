// The help context of a dialog key: every dialog, sheet, page and progress dialog names its help
// by the same CamelCase key that names its saved position. The ids live in section "Dialog Help
// IDs" of qvacntxt.ini in the program's directory; the program never writes that file, and
// without it every key answers 0 (no help context), so help ends in the help contents.
#pragma once

#include "platform/core/wintypes.h"

// The help context id of the key, 0 when it has none.
WORD GetDialogHelpId(LPCSTR key);
