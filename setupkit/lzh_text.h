// The text compressor of the publish step and its block decoder. Every 8192-byte block of a
// compiled text file is compressed on its own into an independent -lh5- stream, so that a reader
// can expand any block without the others. The compressor's input and output pass through two
// callbacks; all of its working storage lives only for the call.
#pragma once

#include "platform/core/wintypes.h"

// Places up to maximum bytes at destination and answers how many (0 at the end of the input).
// The compressor asks for 8448 bytes first and for 8192 at a time after that (a short answer is
// followed by a request for the rest of the piece).
using TextCompressReadCallback = UINT (*)(BYTE FAR* destination, UINT maximum, void FAR* context);
// Takes count bytes of the stream and answers how many it took; fewer than count is a failure.
// The stream arrives in pieces of 1024 bytes, the last one shorter.
using TextCompressWriteCallback = UINT (*)(const BYTE FAR* source, UINT count, void FAR* context);

// Compresses everything readCallback supplies into one -lh5- stream handed to writeCallback.
// Answers nonzero on success, 0 when memory ran out, the read callback answered more than it was
// asked for, or a write was short.
BOOL TextCompress(TextCompressReadCallback readCallback, TextCompressWriteCallback writeCallback,
                  void FAR* context);

// Expands one compressed block of blockSize bytes into plainSize bytes at out. Answers FALSE
// when the block is damaged or shorter than its contents need.
BOOL TextExpandBlock(const BYTE* block, DWORD blockSize, BYTE* out, UINT plainSize);
