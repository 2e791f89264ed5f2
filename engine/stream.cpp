// Buffered input and output streams over the DOS file services, and the look-behind slot that
// lets the writer copy source bytes behind the reader.
#include "engine/stream.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel/dosfile.h"

namespace {

DWORD g_streamSerial = 0;

void Report(BufferedStream* stream, LPCSTR text) {
    if (stream->context) SetRuleError(stream->context, kRuleErrorCode, text);
}

// The buffer gets its full size at once because reads, writes and block copies go straight through
// its data pointer. Mode 0 reads and 1 writes; a saved position of -1 marks the look-behind slot
// as empty.
BufferedStream* NewStream(RuleContext* context, int handle, WORD mode) {
    auto* stream = new BufferedStream{};
    stream->context = context;
    stream->handle = handle;
    stream->buffer.resize(kStreamBufferSize);
    stream->mode = mode;
    stream->savedFilePosition = -1;
    stream->serial = ++g_streamSerial;
    return stream;
}

// Writes the buffered bytes; false (with the message given) when the write fails or is short.
bool FlushOutput(BufferedStream* stream, LPCSTR errorText, LPCSTR shortText) {
    if (stream->bufferPosition == 0) return true;
    unsigned written = 0;
    unsigned count = static_cast<unsigned>(stream->bufferPosition);
    if (_dos_write(stream->handle, stream->buffer.data(), count, &written) != 0) {
        Report(stream, errorText);
        return false;
    }
    // A DOS write can report success and still take fewer bytes than asked when the disk is full,
    // so the count is checked apart from the error code.
    if (written < count) {
        Report(stream, shortText);
        return false;
    }
    stream->bufferPosition = 0;
    return true;
}

}  // namespace

BufferedStream* OpenInputStream(RuleContext* context, LPCSTR path) {
    int handle = -1;
    if (!path || _dos_open(path, _O_RDONLY | SH_DENYWR, &handle) != 0) return nullptr;
    return NewStream(context, handle, 0);
}

BufferedStream* CreateOutputStream(RuleContext* context, LPCSTR path) {
    int handle = -1;
    if (!path || _dos_creat(path, _A_NORMAL, &handle) != 0) return nullptr;
    return NewStream(context, handle, 1);
}

LONG GetStreamSize(BufferedStream* stream) {
    long current = 0, end = 0;
    if (_dos_seek(stream->handle, 0, DOS_SEEK_CUR, &current) != 0) return 0;
    if (_dos_seek(stream->handle, 0, DOS_SEEK_END, &end) != 0) return 0;
    // The old position is put back because FlushOutput writes wherever the file stands;
    // ReadStreamChar seeks for itself before it reads the file.
    _dos_seek(stream->handle, current, DOS_SEEK_SET, &current);
    return static_cast<LONG>(end);
}

// Answers 0 for a zero byte, at the end and after a failed read alike; StreamEnded separates the
// first from the other two. The end shows only once a read beyond the last byte has been tried.
BYTE ReadStreamChar(BufferedStream* stream) {
    if (stream->pushedBack) {
        BYTE c = stream->pushedBack;
        stream->pushedBack = 0;
        ++stream->filePosition;
        return c;
    }
    if (stream->bufferPosition >= stream->bufferFill) {
        // The saved buffer starts at its saved position less its saved index: with 5000 and 904 it
        // starts at offset 4096, so a refill needed at 4096 copies it and skips the disk.
        if (stream->savedFilePosition >= 0 && !stream->savedBuffer.empty() &&
            stream->savedFilePosition - static_cast<LONG>(stream->savedBufferPosition) ==
                stream->filePosition &&
            stream->savedBufferFill > 0) {
            // The look-behind buffer begins right here: reuse its bytes instead of the file's.
            std::memcpy(stream->buffer.data(), stream->savedBuffer.data(), stream->savedBufferFill);
            stream->bufferFill = stream->savedBufferFill;
        } else {
            long at = 0;
            unsigned got = 0;
            if (_dos_seek(stream->handle, stream->filePosition, DOS_SEEK_SET, &at) != 0 ||
                _dos_read(stream->handle, stream->buffer.data(), kStreamBufferSize, &got) != 0) {
                // This flag outlasts a seek, which clears only atEnd, so StreamEnded keeps
                // answering 1 after a read error.
                stream->readFailed = TRUE;
                stream->atEnd = TRUE;
                stream->bufferFill = 0;
                stream->bufferPosition = 0;
                return 0;
            }
            stream->bufferFill = got;
        }
        stream->bufferPosition = 0;
        stream->atEnd = stream->bufferFill == 0;
        if (stream->atEnd) return 0;
    }
    ++stream->filePosition;
    return stream->buffer[stream->bufferPosition++];
}

BOOL StreamEnded(const BufferedStream* stream) {
    return stream->atEnd || stream->readFailed ? 1 : 0;
}

void UnreadStreamChar(BufferedStream* stream, BYTE character) {
    stream->pushedBack = character;
    // The position steps back with the character and forward again when it is reread. There is a
    // single slot, so a second call before a read replaces the first character.
    --stream->filePosition;
}

// Keeps two places in the file buffered. From 5000, a seek to 1200 saves the state of 5000; after
// copying up to 1800, a seek to 5000 swaps the two states, and a later seek to 1800 swaps them
// back. Only an exact match swaps; any other target discards the saved state.
void SeekInputStream(BufferedStream* stream, LONG position) {
    if (position == stream->filePosition) return;
    if (position == stream->savedFilePosition) {
        std::swap(stream->filePosition, stream->savedFilePosition);
        std::swap(stream->pushedBack, stream->savedPushedBack);
        std::swap(stream->bufferFill, stream->savedBufferFill);
        std::swap(stream->bufferPosition, stream->savedBufferPosition);
        std::swap(stream->buffer, stream->savedBuffer);
        stream->atEnd = FALSE;
        return;
    }
    std::vector<BYTE> other = std::move(stream->savedBuffer);
    // The slot has no buffer before its first use, and ReadStreamChar needs a full-sized one to
    // read into.
    if (other.size() != kStreamBufferSize) other.assign(kStreamBufferSize, 0);
    stream->savedFilePosition = stream->filePosition;
    stream->savedPushedBack = stream->pushedBack;
    stream->savedBufferFill = stream->bufferFill;
    stream->savedBufferPosition = stream->bufferPosition;
    stream->savedBuffer = std::move(stream->buffer);
    stream->buffer = std::move(other);
    stream->bufferFill = 0;
    stream->bufferPosition = 0;
    stream->pushedBack = 0;
    stream->filePosition = position;
    stream->atEnd = FALSE;
}

BOOL WriteStreamChar(BufferedStream* stream, BYTE character) {
    if (stream->bufferPosition >= kStreamBufferSize &&
        !FlushOutput(stream, "Disk error", "Out of disk space"))
        return 0;
    stream->buffer[stream->bufferPosition++] = character;
    ++stream->filePosition;
    return 1;
}

BOOL WriteStreamText(BufferedStream* stream, LPCSTR text) {
    for (; *text; ++text)
        if (!WriteStreamChar(stream, static_cast<BYTE>(*text))) return 0;
    return 1;
}

BOOL WriteQuotedText(BufferedStream* stream, LPCSTR text) {
    for (; *text; ++text) {
        // A quote is written twice, so a"b becomes a""b; the enclosing quotes are left to the
        // caller.
        if (*text == '"' && !WriteStreamChar(stream, '"')) return 0;
        if (!WriteStreamChar(stream, static_cast<BYTE>(*text))) return 0;
    }
    return 1;
}

BOOL CopyStreamBytes(BufferedStream* output, BufferedStream* input, LONG count) {
    if (count > 0 && input->pushedBack) {  // it comes before the buffered bytes
        if (!WriteStreamChar(output, ReadStreamChar(input))) return 0;
        --count;
    }
    while (count > 0) {
        // The block is the least of the bytes still wanted, those unread in the input buffer and
        // the room left in the output buffer, so neither buffer is overrun.
        DWORD block =
            std::min<DWORD>({static_cast<DWORD>(count), input->bufferFill - input->bufferPosition,
                             kStreamBufferSize - output->bufferPosition});
        // The unsigned subtraction above would wrap to a huge number in this case.
        if (input->bufferPosition > input->bufferFill) block = 0;
        if (block > 0) {
            std::memcpy(output->buffer.data() + output->bufferPosition,
                        input->buffer.data() + input->bufferPosition, block);
            input->bufferPosition += block;
            output->bufferPosition += block;
            input->filePosition += static_cast<LONG>(block);
            output->filePosition += static_cast<LONG>(block);
            count -= static_cast<LONG>(block);
            continue;
        }
        // A zero block means the input is used up or the output is full. Moving one byte through
        // the ordinary calls refills the one or flushes the other, and block copying then resumes.
        BYTE c = ReadStreamChar(input);
        if (input->bufferFill == 0) return input->readFailed ? 0 : 1;  // the source ended early
        if (!WriteStreamChar(output, c)) return 0;
        --count;
    }
    return 1;
}

BOOL CloseStream(BufferedStream* stream) {
    if (!stream) return 0;
    BOOL ok = 1;
    if (stream->mode == 1 && !FlushOutput(stream, "Error writing to file.", "Out of disk space."))
        ok = 0;
    // The handle is closed and the stream freed even when the flush failed. A failed close counts
    // only for output, where written data may be lost.
    if (_dos_close(stream->handle) != 0 && stream->mode == 1) {
        Report(stream, "Error writing to file.");
        ok = 0;
    }
    delete stream;
    return ok;
}
