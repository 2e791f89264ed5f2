// Pointers in 32-bit message parameters. LPARAM and window longs are 32 bits wide, as the system's
// code and files expect, but host pointers are 64 bits; a pointer that travels in an LPARAM (the
// CREATESTRUCT of WM_CREATE, the buffer of WM_GETTEXT, a window procedure in GWL_WNDPROC) travels
// as a token: a nonzero 32-bit value that the receiver turns back into the pointer. Tokens are
// counted references: the same pointer held twice has one token until both holds are released.
#pragma once

#include "platform/core/wintypes.h"

// A token for p (0 for null), held until ReleaseLParam.
LPARAM PtrToLParam(const void* p);
// Drops one hold on a token; the token is forgotten when the last hold goes.
void ReleaseLParam(LPARAM token);
// The pointer behind a token; null for 0 and for a token not held.
void* LParamToVoidPtr(LPARAM token);

template <typename T>
inline T* LParamToPtr(LPARAM token) {
    return static_cast<T*>(LParamToVoidPtr(token));
}

// A token held for one full expression: SendMessage(h, WM_SETTEXT, 0, LParamOf(text)).
class LParamOf {
public:
    explicit LParamOf(const void* p) : token_(PtrToLParam(p)) {}
    ~LParamOf() { ReleaseLParam(token_); }
    LParamOf(const LParamOf&) = delete;
    LParamOf& operator=(const LParamOf&) = delete;
    operator LPARAM() const { return token_; }

private:
    LPARAM token_;
};
