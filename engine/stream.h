// Buffered streams over the DOS file services: the only way the RTF reader and the
// marked-document writer touch files. An input stream has a one-character push-back and a
// look-behind slot holding a second buffer, so that the writer can go back to a position the
// reader has passed and then return to the reader's position without rereading the file. The RTF
// tokenizer (engine/rtf_scan.h) reads from the buffer directly on its fast path.
// Failures of output are reported into the stream's RuleContext with code 128; a read error is
// remembered on the stream (ReadStreamFailed) so that callers can tell it from the end of a file.
#pragma once

#include <vector>

#include "engine/context/rule_context.h"
#include "platform/core/wintypes.h"

constexpr DWORD kStreamBufferSize = 32000;

struct BufferedStream {
    RuleContext* context;  // may be null for an output stream: write failures then go unreported
    int handle;            // DOS file handle
    std::vector<BYTE> buffer;  // kStreamBufferSize bytes
    WORD mode;                 // 0 input, 1 output
    DWORD bufferPosition;      // index of the next byte in buffer
    DWORD bufferFill;          // valid bytes in buffer (input)
    BYTE pushedBack;           // 0 = none
    LONG filePosition;         // input: offset of the next character the caller receives;
                               // output: bytes written so far, buffered ones included
    DWORD serial;              // tells streams (and so documents) apart
    // Look-behind slot (input): the other position's state and its buffer.
    LONG savedFilePosition;  // -1 while empty
    BYTE savedPushedBack;
    DWORD savedBufferFill;
    DWORD savedBufferPosition;
    std::vector<BYTE> savedBuffer;  // allocated at the first seek that needs it
    BOOL readFailed;  // a DOS read failed: the 0 that followed was not the end of the file
    BOOL atEnd;       // the last refill found no more bytes
    BOOL damaged;     // the RTF tokenizer gave up on a run of NUL bytes: it reads as ended
};

// 1 when the last 0 from ReadStreamChar was the end of the file or a failed read, rather than a
// NUL byte in the data.
BOOL StreamEnded(const BufferedStream* stream);

// Opens for reading, deny-write; null when the file cannot be opened (no message).
BufferedStream* OpenInputStream(RuleContext* context, LPCSTR path);
// Creates or truncates with normal attributes; null when it cannot (no message).
BufferedStream* CreateOutputStream(RuleContext* context, LPCSTR path);
// The file's size, from the open handle.
LONG GetStreamSize(BufferedStream* stream);
// The next character; 0 at the end of the file or after a failed read (see readFailed).
BYTE ReadStreamChar(BufferedStream* stream);
// Pushes one character back and steps the file position back by one.
void UnreadStreamChar(BufferedStream* stream, BYTE character);
// Steps back over the last character ReadStreamChar took from the buffer (never a pushed-back
// one), so that the next read delivers it again.
inline void StepBackStreamChar(BufferedStream* stream) {
    --stream->bufferPosition;
    --stream->filePosition;
}
// Makes the next ReadStreamChar deliver the byte at position, keeping the current buffer in the
// look-behind slot.
void SeekInputStream(BufferedStream* stream, LONG position);
// 1 when buffered; 0 when flushing the full buffer first failed.
BOOL WriteStreamChar(BufferedStream* stream, BYTE character);
BOOL WriteStreamText(BufferedStream* stream, LPCSTR text);
// Writes each double quote twice.
BOOL WriteQuotedText(BufferedStream* stream, LPCSTR text);
// Copies count bytes from input's position to output; input must have no pushed-back character.
BOOL CopyStreamBytes(BufferedStream* output, BufferedStream* input, LONG count);
// Output: writes what is buffered, then closes; 0 after a failed final write. Input: closes.
// Frees the stream either way.
BOOL CloseStream(BufferedStream* stream);
