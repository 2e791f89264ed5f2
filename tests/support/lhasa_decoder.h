// liblhasa's -lh5- decoder over a compressed stream held in memory: the outside reference that the
// LZH codec's tests judge our streams by and its benchmark times ours against.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/core/wintypes.h"

namespace lhasa {

// Decodes stream into out (plainSize bytes), asking the decoder for at most piece bytes at a
// time; *crc gets the decoder's CRC of what it gave. False when it gave fewer than plainSize
// bytes (out then holds what it gave) or has no -lh5- decoder.
bool Decode(const std::vector<BYTE>& stream, std::size_t plainSize, std::vector<BYTE>& out,
            WORD* crc, std::size_t piece = static_cast<std::size_t>(-1));

}  // namespace lhasa
