// The host's keys as the layer's virtual keys: SDL's key codes (which follow the keyboard's
// layout) for letters, digits and the named keys, its scan codes (the key's place) for the
// punctuation keys of other layouts. Kept apart from the driver so that the table can be read and
// tested on its own.
#pragma once

#include <SDL2/SDL_keyboard.h>

#include "platform/core/wintypes.h"

namespace display {

// The virtual key of a host key, 0 when the layer has none for it. Right Alt is AltGr and comes
// back as 0 with altGr set: the driver makes it Ctrl and Alt together, as Windows does.
UINT VirtualKeyOf(const SDL_Keysym& key, bool* altGr);

}  // namespace display
