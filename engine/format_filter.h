// The character-format condition shared by hotword definitions and structure patterns: a list of
// point sizes and two masks of CharacterFormat flags, one that every character must have and one
// that none may have. The rule model owns the list; the pattern matcher tests characters against
// it. An empty filter (no sizes, both masks zero) sets no condition.
#pragma once

#include "platform/core/wintypes.h"

// One accepted point size, in the unit of the paragraph's per-character point sizes.
struct PointSize {
    PointSize* next;
    LONG value;
};

struct FormatFilter {
    PointSize* pointSizes;  // none = any size
    WORD requiredFlags;     // CharacterFormat flags every character must have
    WORD forbiddenFlags;    // CharacterFormat flags no character may have
};

inline bool IsEmptyFormatFilter(const FormatFilter& filter) {
    return filter.pointSizes == nullptr && filter.requiredFlags == 0 && filter.forbiddenFlags == 0;
}
