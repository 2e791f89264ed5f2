// Ids shared by lookup.rc and the lookup tests, as a program's resource header shares them: the
// compiler reads the #defines and skips the rest.
#ifndef TESTS_PLATFORM_RES_LOOKUP_IDS_H
#define TESTS_PLATFORM_RES_LOOKUP_IDS_H

#define IDS_BASE 200
#define IDS_HELLO (IDS_BASE + 1)
#define IDS_ESCAPES (IDS_BASE + 2)
#define IDS_CONCAT (IDS_BASE + 3)
#define IDS_ACCENTS (IDS_BASE + 4)
#define IDS_MASKED (0x1F0 | 0x00F)
#define ID_DATA 300

inline constexpr int kLookupLiteralId = 107;  // C++ text: the compiler skips it

#endif
