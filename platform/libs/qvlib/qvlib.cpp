// The last error of QVLIB400's stand-in (see qvlib.h).
#include "platform/libs/qvlib/qvlib.h"

#include <string>

namespace {

// Keeps one code and text in a function-local static built on first use; the text getter hands out
// that string's own buffer.
struct LastError {
    SHORT code = 0;
    std::string text;
};

LastError& Error() {
    static LastError error;
    return error;
}

}  // namespace

SHORT QVLIBGETLASTERRORCODE() {
    return Error().code;
}

LPCSTR QVLIBGETLASTERROR() {
    return Error().text.c_str();
}

void QvlibSetLastError(SHORT code, LPCSTR text) {
    Error().code = code;
    Error().text = text ? text : "";
}
