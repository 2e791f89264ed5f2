// QVLIB400's file layer over the kernel's DOS file services: the handles are DOS handles of
// files opened for reading with writers denied.
#include "platform/kernel/dosfile.h"
#include "platform/libs/qvlib/qvlib.h"

namespace {
DWORD readCount = 0;
}  // namespace

int _QVOPEN(LPCSTR path) {
    int handle = -1;
    if (!path || _dos_open(path, _O_RDONLY | SH_DENYWR, &handle) != 0) return -1;
    return handle;
}

LONG _QVSEEK(int handle, LONG offset, int origin) {
    long position = 0;
    if (origin < DOS_SEEK_SET || origin > DOS_SEEK_END ||
        _dos_seek(handle, offset, origin, &position) != 0 || position < 0 || position > 0x7FFFFFFF)
        return -1;
    return static_cast<LONG>(position);
}

int _QVREAD(int handle, LPVOID buffer, UINT count) {
    ++readCount;
    unsigned got = 0;
    if (!buffer || _dos_read(handle, buffer, count, &got) != 0) return -1;
    return static_cast<int>(got);
}

int _QVCLOSE(int handle) {
    return _dos_close(handle) == 0 ? 0 : -1;
}

DWORD QvlibFileReadCount() {
    return readCount;
}
