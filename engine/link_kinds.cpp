// The mapping of rule link kinds onto the link database's hotword link types.
#include "engine/link_kinds.h"

#include "engine/rule_model.h"
#include "platform/libs/qvlnk/qvlnk.h"

LinkDatabaseLink MapRuleLinkKind(WORD ruleLinkKind) {
    switch (ruleLinkKind) {
        case kLinkFlip:
            return {QVLNK_LINK_FLIP, 0};
        case kLinkJump:
            return {QVLNK_LINK_JUMP, 0};
        case kLinkPopup:
            return {QVLNK_LINK_POPUP, 1};
        // The database's type 3 is a popup: a floating link has a type of its own.
        case kLinkFloating:
            return {QVLNK_LINK_FLOATING, 0};
        default:
            return {static_cast<BYTE>(ruleLinkKind), 0};
    }
}
