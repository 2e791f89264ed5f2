// The icon ids the project document gives for node flags and hotword link types: the 16 x 16
// bitmaps the node and link lists draw beside each item.
#include "app/qv_doc.h"

WORD CQvDoc::GetNodeBitmap(WORD flags) {
    if (flags & 0x10) return 184;   // video
    if (flags & 0x40) return 185;   // MIDI
    if (flags & 0x20) return 186;   // sound
    if (flags & 0x100) return 183;  // index
    if (flags & 0x200) return 199;  // picture
    return 192;
}

WORD CQvDoc::GetHotwordBitmap(LONG type) {
    switch (type) {
        case 1:
            return 197;  // jump
        case 3:
            return 196;  // popup
        case 4:
            return 194;  // macro
        case 5:
            return 195;  // reference
        case 6:
            return 200;  // floating
        case 7:
            return 201;  // web
        default:
            return 198;  // flip, and any other type
    }
}
