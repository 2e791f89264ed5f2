// The host's keys as the layer's virtual keys (display_keys.h).
#include "platform/display/display_keys.h"

#include "platform/user/window.h"

namespace display {

// Tries the key code first, by offset within runs of codes and then by a switch on single keys,
// and falls back to the scan code only when neither matches. That order matters: on a French
// layout the key at the semicolon's place has the code of M, so it returns 'M' and never reaches
// VK_OEM_1. Nothing is remembered between calls, so a press and its release map alike.
UINT VirtualKeyOf(const SDL_Keysym& key, bool* altGr) {
    if (altGr) *altGr = false;
    SDL_Keycode sym = key.sym;
    // SDL's letter codes are the lower-case characters, virtual keys the upper-case ones: SDLK_c
    // is 2 past SDLK_a and gives 'C', with or without Shift.
    if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<UINT>('A' + (sym - SDLK_a));
    if (sym >= SDLK_0 && sym <= SDLK_9) return static_cast<UINT>('0' + (sym - SDLK_0));
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return static_cast<UINT>(VK_F1 + (sym - SDLK_F1));
    // SDL's codes for F13 and up don't follow on from F12, so this run needs its own base: F15
    // gives VK_F12 + 3.
    if (sym >= SDLK_F13 && sym <= SDLK_F16) return static_cast<UINT>(VK_F12 + 1 + (sym - SDLK_F13));
    // SDL puts keypad 0 after keypad 9, so the run starts at 1 and zero has its own case below.
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9)
        return static_cast<UINT>(VK_NUMPAD0 + 1 + (sym - SDLK_KP_1));
    // There is no default here: a code without a case, such as a German ö, must go on to the scan
    // codes.
    switch (sym) {
        case SDLK_BACKSPACE:
            return VK_BACK;
        case SDLK_TAB:
            return VK_TAB;
        case SDLK_CLEAR:
            return VK_CLEAR;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return VK_RETURN;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return VK_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return VK_CONTROL;
        case SDLK_LALT:
            return VK_MENU;
        case SDLK_RALT:
            // The flag is what tells this 0 from that of an unknown key; Key tests it before it
            // looks at the result.
            if (altGr) *altGr = true;
            return 0;
        case SDLK_PAUSE:
            return VK_PAUSE;
        case SDLK_CAPSLOCK:
            return VK_CAPITAL;
        case SDLK_ESCAPE:
            return VK_ESCAPE;
        case SDLK_SPACE:
            return VK_SPACE;
        case SDLK_PAGEUP:
            return VK_PRIOR;
        case SDLK_PAGEDOWN:
            return VK_NEXT;
        case SDLK_END:
            return VK_END;
        case SDLK_HOME:
            return VK_HOME;
        case SDLK_LEFT:
            return VK_LEFT;
        case SDLK_UP:
            return VK_UP;
        case SDLK_RIGHT:
            return VK_RIGHT;
        case SDLK_DOWN:
            return VK_DOWN;
        case SDLK_PRINTSCREEN:
            return VK_SNAPSHOT;
        case SDLK_INSERT:
            return VK_INSERT;
        case SDLK_DELETE:
            return VK_DELETE;
        case SDLK_HELP:
            return VK_HELP;
        case SDLK_KP_0:
            return VK_NUMPAD0;
        case SDLK_KP_MULTIPLY:
            return VK_MULTIPLY;
        case SDLK_KP_PLUS:
            return VK_ADD;
        case SDLK_KP_MINUS:
            return VK_SUBTRACT;
        case SDLK_KP_PERIOD:
            return VK_DECIMAL;
        case SDLK_KP_DIVIDE:
            return VK_DIVIDE;
        case SDLK_NUMLOCKCLEAR:
            return VK_NUMLOCK;
        case SDLK_SCROLLLOCK:
            return VK_SCROLL;
    }
    // Punctuation by the key's place on the keyboard, whatever it prints in this layout.
    switch (key.scancode) {
        case SDL_SCANCODE_SEMICOLON:
            return VK_OEM_1;
        case SDL_SCANCODE_EQUALS:
            return VK_OEM_PLUS;
        case SDL_SCANCODE_COMMA:
            return VK_OEM_COMMA;
        case SDL_SCANCODE_MINUS:
            return VK_OEM_MINUS;
        case SDL_SCANCODE_PERIOD:
            return VK_OEM_PERIOD;
        case SDL_SCANCODE_SLASH:
            return VK_OEM_2;
        case SDL_SCANCODE_GRAVE:
            return VK_OEM_3;
        case SDL_SCANCODE_LEFTBRACKET:
            return VK_OEM_4;
        case SDL_SCANCODE_BACKSLASH:
        case SDL_SCANCODE_NONUSBACKSLASH:
            return VK_OEM_5;
        case SDL_SCANCODE_RIGHTBRACKET:
            return VK_OEM_6;
        case SDL_SCANCODE_APOSTROPHE:
            return VK_OEM_7;
        default:
            // Key posts nothing for 0, though text the key produces still arrives separately
            // through Text.
            return 0;
    }
}

}  // namespace display
