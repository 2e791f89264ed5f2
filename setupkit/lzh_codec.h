// The setup archive's binding of the -lh5- codec. The encoder reads a member's source file and
// writes the stream through the output archive (whose Write splits volumes at any byte), telling
// the running operation's owner of every piece read as event 0x01010001 with the running count;
// it gives up as soon as compression stops paying, so that the member is stored instead. The
// decoder reads a member's data from the archive being extracted, across its volumes. Both keep
// their state here, for one member at a time; the encoder's storage lives from LzhAllocEncoder to
// LzhFreeEncoder (one archive update).
#pragma once

#include "platform/core/wintypes.h"
#include "setupkit/lzh.h"

class CTfxFile;
class CTstkArchive;

// The sizes, CRC-16 and no-gain flag of the member last encoded.
struct LzhCodecState {
    DWORD compressedSize = 0;
    DWORD uncompressedSize = 0;
    WORD crc = 0;
    BOOL noGain = FALSE;
};

// TRUE when the encoder's storage exists or was made; FALSE with ERR_TFXOUTOFMEMORY raised.
BOOL LzhAllocEncoder();
void LzhFreeEncoder();
// Encodes the whole source into output. operation is the archive of the running operation: its
// running count grows by every piece read and its owner is told (an answer of 0 stops). TRUE on
// success, also when the encoder gave up for lack of gain (LzhGetCodecState().noGain); FALSE when
// a read or write failed (already reported by the file layer) or the owner stopped it.
BOOL LzhEncodeFile(CTfxFile& source, CTstkArchive& output, CTstkArchive& operation);
const LzhCodecState& LzhGetCodecState();

// Starts decoding a member of compressedSize bytes at the archive's current position.
void LzhDecodeStart(CTstkArchive& archive, DWORD compressedSize);
// The next count plain bytes into buffer; FALSE when the read failed or the stream is damaged
// (LzhDecodeError says which).
BOOL LzhDecode(UINT count, BYTE* buffer);
LzhError LzhDecodeError();
// Whether the archive's read failed (the file layer has reported it), as opposed to the stream
// being damaged or ending short.
BOOL LzhDecodeReadFailed();
// Bytes of the member's compressed size the decoder has not read.
DWORD LzhDecodeRemaining();
