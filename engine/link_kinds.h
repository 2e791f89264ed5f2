// The link kinds of structure rules (0 flip, 1 jump, 2 popup, 3 floating, the numbering of the rule
// files, the node candidates and the link log) turned into the hotword link types of the link
// database and its isolated flag, as the build stores the links the structure pass reports.
#pragma once

#include "platform/core/wintypes.h"

struct LinkDatabaseLink {
    BYTE type;      // a QVLNK_LINK_* type
    WORD isolated;  // the last argument of QVLNKADDHOTWORDLINK
};

// Flip, jump and popup become the database's flip, jump and popup (a popup isolated), floating its
// floating type; any other kind is passed on as it is, not isolated.
LinkDatabaseLink MapRuleLinkKind(WORD ruleLinkKind);
