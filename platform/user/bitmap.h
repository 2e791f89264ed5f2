// BITMAP resources: the .bmp file a resource script names, loaded as a device-dependent bitmap
// (the DIB's pixels in the screen's format). Each call makes a new bitmap the caller deletes.
#pragma once

#include "platform/gdi/gdi.h"

// Null when the resource does not exist or is not a Windows bitmap file.
HBITMAP LoadBitmap(HINSTANCE inst, LPCSTR name);
