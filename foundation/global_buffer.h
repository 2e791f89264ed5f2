// A growable byte buffer in one fixed, zero-initialised global memory block, grown by a fixed
// step whenever the bytes no longer fit.
#pragma once

#include "platform/core/wintypes.h"

class CGlobalBuffer {
public:
    CGlobalBuffer() = default;
    CGlobalBuffer(const CGlobalBuffer&) = delete;
    CGlobalBuffer& operator=(const CGlobalBuffer&) = delete;
    ~CGlobalBuffer();

    // Appends count bytes, growing the block by the growth step as often as needed. FALSE, with
    // the buffer unchanged, when memory cannot be had.
    BOOL Append(const void* bytes, UINT count);
    DWORD GetLength() const { return m_length; }
    DWORD GetCapacity() const { return m_capacity; }
    // Valid until the next Append or Reset; null while nothing is allocated.
    const BYTE* GetData() const { return m_data; }
    // Frees the block; the next Append grows by growthStep.
    void Reset(DWORD growthStep);

private:
    BYTE* m_data = nullptr;
    DWORD m_length = 0;
    DWORD m_capacity = 0;
    DWORD m_growthStep = 1024;
    HGLOBAL m_block = nullptr;  // the block m_data points into
};
