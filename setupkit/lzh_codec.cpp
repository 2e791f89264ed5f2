// The codec's binding to the setup archive (see lzh_codec.h).
#include "setupkit/lzh_codec.h"

#include <memory>
#include <new>

#include "setupkit/lzh_decoder.h"
#include "setupkit/lzh_encoder.h"
#include "setupkit/tstk_archive.h"
#include "tfx/tfx_error.h"

namespace {

// Connects the codec's source, sink and progress interfaces to archive files and keeps one encoder
// and one decoder at module level. Encoding builds its adapters on the stack for a single call and
// copies the results into a shared state record. Decoding spans many calls, so its source adapter
// is kept alive between them, and LzhDecodeStart must come before the first LzhDecode.
class FileSource : public LzhSource {
public:
    explicit FileSource(CTfxFile& file) : file_(file) {}
    LONG Read(BYTE* destination, UINT maximum) override {
        const UINT got = file_.Read(destination, maximum);
        // The file layer answers 0xFFFF for a failed read, which must become -1 so that the codec
        // doesn't take it for a length.
        if (got != 0xFFFF) return static_cast<LONG>(got);
        failed_ = true;
        return -1;
    }
    bool Failed() const { return failed_; }

private:
    CTfxFile& file_;
    bool failed_ = false;
};

class ArchiveSink : public LzhSink {
public:
    explicit ArchiveSink(CTstkArchive& archive) : archive_(archive) {}
    BOOL Write(const BYTE* source, UINT count) override { return archive_.Write(source, count); }

private:
    CTstkArchive& archive_;
};

class OperationProgress : public LzhProgress {
public:
    explicit OperationProgress(CTstkArchive& operation) : operation_(operation) {}
    BOOL PieceRead(UINT bytes) override {
        // The count is raised before the notice, so the owner sees a total that includes this
        // piece.
        operation_.SetRunningCount(operation_.GetRunningCount() + bytes);
        return operation_.Notify(TSTK_ARC_PROGRESS + TSTK_OP_ADD, operation_.GetRunningCount())
                   ? TRUE
                   : FALSE;
    }

private:
    CTstkArchive& operation_;
};

std::unique_ptr<LzhEncoder> g_encoder;
LzhCodecState g_state;

std::unique_ptr<LzhDecoder> g_decoder;
// The decoder is started on a reference to this adapter, so it must live until the next start.
std::unique_ptr<FileSource> g_decodeSource;

}  // namespace

BOOL LzhAllocEncoder() {
    if (!g_encoder) g_encoder.reset(new (std::nothrow) LzhEncoder);
    if (!g_encoder || !g_encoder->Allocate()) {
        // An encoder without its storage is dropped, so a non-null g_encoder has passed Allocate.
        g_encoder.reset();
        TfxError("ERR_TFXOUTOFMEMORY");
        return FALSE;
    }
    return TRUE;
}

void LzhFreeEncoder() {
    g_encoder.reset();
}

BOOL LzhEncodeFile(CTfxFile& source, CTstkArchive& output, CTstkArchive& operation) {
    // Cleared first, so a failed allocation leaves zeros and not the previous member's sizes.
    g_state = LzhCodecState{};
    if (!g_encoder && !LzhAllocEncoder()) return FALSE;
    FileSource in(source);
    ArchiveSink out(output);
    OperationProgress progress(operation);
    LzhEncodeOptions options;
    options.stopWithoutGain = true;
    options.progress = &progress;
    const BOOL ok = g_encoder->Encode(in, out, options);
    // Copied whether or not encoding succeeded.
    g_state.compressedSize = g_encoder->CompressedSize();
    g_state.uncompressedSize = g_encoder->UncompressedSize();
    g_state.crc = g_encoder->Crc();
    g_state.noGain = g_encoder->NoGain() ? TRUE : FALSE;
    if (!ok && g_encoder->Error() == LzhError::kNoMemory) TfxError("ERR_TFXOUTOFMEMORY");
    return ok;
}

const LzhCodecState& LzhGetCodecState() {
    return g_state;
}

void LzhDecodeStart(CTstkArchive& archive, DWORD compressedSize) {
    // If this allocation fails, nothing is reported here: LzhDecode answers FALSE and
    // LzhDecodeError gives kNoMemory.
    if (!g_decoder) g_decoder.reset(new (std::nothrow) LzhDecoder);
    g_decodeSource = std::make_unique<FileSource>(archive);
    if (g_decoder) g_decoder->Start(*g_decodeSource, compressedSize);
}

BOOL LzhDecode(UINT count, BYTE* buffer) {
    return g_decoder ? g_decoder->Decode(count, buffer) : FALSE;
}

LzhError LzhDecodeError() {
    return g_decoder ? g_decoder->Error() : LzhError::kNoMemory;
}

BOOL LzhDecodeReadFailed() {
    return g_decodeSource && g_decodeSource->Failed() ? TRUE : FALSE;
}

// Counts what has not been fetched from the archive; bytes waiting in the decoder's input buffer
// are already taken off.
DWORD LzhDecodeRemaining() {
    return g_decoder ? g_decoder->CompressedLeft() : 0;
}
