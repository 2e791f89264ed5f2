// The 3-D control library: the grey, sunken look of the later Windows releases for the dialogs of
// a program that asks for it. Ctl3dRegister and Ctl3dAutoSubclass make every top-level dialog the
// program creates from then on (modal or modeless) take the look with all its controls: the
// dialog, its statics, check boxes, radio buttons and group boxes on the button face
// (WM_CTLCOLOR), edits, list boxes and combo boxes in a two-pixel sunken frame instead of the
// one-pixel black border, check and radio boxes drawn sunken. Child dialogs (dialog bars, pages)
// are not caught; Ctl3dSubclassCtl gives one control the look whatever its parent does. The look's
// colours are taken when the library is registered and again at each Ctl3dColorChange (which a
// program calls on WM_SYSCOLORCHANGE). After Ctl3dUnregister new windows are no longer
// subclassed. Every call answers TRUE. A static library: there is no DLL.
#pragma once

#include "platform/core/wintypes.h"

BOOL Ctl3dRegister(HINSTANCE instance);
BOOL Ctl3dAutoSubclass(HINSTANCE instance);
BOOL Ctl3dSubclassCtl(HWND control);
BOOL Ctl3dColorChange();
BOOL Ctl3dUnregister(HINSTANCE instance);
