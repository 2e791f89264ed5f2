// The growable global-memory buffer. The block is fixed; growing it may move it, which the
// buffer allows (GMEM_MOVEABLE on the reallocation) since callers hold the data pointer only
// until the next Append.
#include "foundation/global_buffer.h"

#include <cstring>

#include "platform/kernel/memory.h"

CGlobalBuffer::~CGlobalBuffer() {
    Reset(m_growthStep);
}

BOOL CGlobalBuffer::Append(const void* bytes, UINT count) {
    const DWORD needed = m_length + count;
    if (needed > m_capacity) {
        // A growth step of 0 could never reach the size: grow by exactly what is missing.
        DWORD step = m_growthStep;
        DWORD capacity = m_capacity == 0 ? (step ? step : needed) : m_capacity;
        while (capacity < needed) {
            DWORD grown = capacity + (step ? step : needed - capacity);
            if (grown < capacity || grown > kGlobalMaxBlock) return FALSE;
            capacity = grown;
        }
        if (capacity > kGlobalMaxBlock) return FALSE;
        HGLOBAL block = m_block ? GlobalReAlloc(m_block, capacity, GMEM_MOVEABLE | GMEM_ZEROINIT)
                                : GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, capacity);
        if (!block) return FALSE;
        auto* data = static_cast<BYTE*>(GlobalLock(block));
        if (!data) return FALSE;
        m_block = block;
        m_data = data;
        m_capacity = capacity;
    }
    if (count) std::memcpy(m_data + m_length, bytes, count);
    m_length = needed;
    return TRUE;
}

void CGlobalBuffer::Reset(DWORD growthStep) {
    if (m_block) GlobalFree(m_block);
    m_block = nullptr;
    m_data = nullptr;
    m_length = 0;
    m_capacity = 0;
    m_growthStep = growthStep;
}
