// The window layout the rule sheets share: a header bar (when the sheet has one) above the tabs,
// the sheet grown by its height and every other child moved down by as much, then the sheet's own
// row of OK, Cancel, Apply (disabled) and Help under the current page, spread over the page's
// width, with the sheet grown to hold it.
#pragma once

#include "platform/afx/afx_sheet.h"

void PlaceHeaderAndButtons(CPropertySheet* sheet, CWnd* header);
// Gives every child control of the window the 3-D look.
void SubclassChildrenIn3d(CWnd* window);
