// The last error of a sibling library's stand-in, kept per handle: the code and text that the
// library's last-error calls answer after a failing call on that handle.
#pragma once

#include <map>
#include <string>

#include "platform/core/codepage.h"
#include "platform/core/wintypes.h"

class HandleLastErrors {
public:
    SHORT Code(DWORD handle) const {
        auto it = errors_.find(handle);
        return it == errors_.end() ? 0 : it->second.code;
    }
    // Cut to size - 1 bytes and terminated; FALSE for a null buffer or a size below 1.
    BOOL Text(DWORD handle, LPSTR buffer, int size) const {
        if (!buffer || size < 1) return FALSE;
        auto it = errors_.find(handle);
        lstrcpyn(buffer, it == errors_.end() ? "" : it->second.text.c_str(), size);
        return TRUE;
    }
    // Code 0 with a null text forgets the handle's error.
    void Set(DWORD handle, SHORT code, LPCSTR text) {
        if (code == 0 && !text) {
            errors_.erase(handle);
            return;
        }
        errors_[handle] = Entry{code, text ? text : ""};
    }

private:
    struct Entry {
        SHORT code = 0;
        std::string text;
    };
    std::map<DWORD, Entry> errors_;
};
