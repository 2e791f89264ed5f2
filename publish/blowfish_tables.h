// The published initial values of the Blowfish P-array and S-boxes (the hexadecimal fraction
// digits of pi). The key schedule starts from them each time a key is made.
#pragma once

#include "platform/core/wintypes.h"

extern const DWORD kBlowfishInitialP[18];
extern const DWORD kBlowfishInitialS[4][256];
