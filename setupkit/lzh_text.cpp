// The text compressor binds the -lh5- encoder to a pair of callbacks, and the block decoder binds
// the decoder to a block held in memory.

#include "setupkit/lzh_text.h"

#include <cstring>
#include <memory>
#include <new>

#include "setupkit/lzh.h"
#include "setupkit/lzh_decoder.h"
#include "setupkit/lzh_encoder.h"

namespace {

// Read hands back the callback's count unjudged, so an answer above maximum is not caught here but
// left to the encoder.
class CallbackSource : public LzhSource {
public:
    CallbackSource(TextCompressReadCallback read, void* context) : read_(read), context_(context) {}
    LONG Read(BYTE* destination, UINT maximum) override {
        return read_(destination, maximum, context_);
    }

private:
    TextCompressReadCallback read_;
    void* context_;
};

class CallbackSink : public LzhSink {
public:
    CallbackSink(TextCompressWriteCallback write, void* context)
        : write_(write), context_(context) {}
    BOOL Write(const BYTE* source, UINT count) override {
        // The count becomes yes or no: a callback that takes 1000 of 1024 bytes yields FALSE, and
        // the remaining 24 are not offered again.
        return write_(source, count, context_) >= count ? TRUE : FALSE;
    }

private:
    TextCompressWriteCallback write_;
    void* context_;
};

class MemorySource : public LzhSource {
public:
    // The block is not copied, so it must outlive the source.
    MemorySource(const BYTE* data, DWORD size) : data_(data), left_(size) {}
    LONG Read(BYTE* destination, UINT maximum) override {
        // left_ bounds every copy: with 100 bytes left and 8192 asked for, 100 are delivered, and
        // the next call answers 0.
        const UINT n = left_ < maximum ? static_cast<UINT>(left_) : maximum;
        if (n == 0) return 0;
        std::memcpy(destination, data_, n);
        data_ += n;
        left_ -= n;
        return n;
    }

private:
    const BYTE* data_;
    DWORD left_;
};

}  // namespace

BOOL TextCompress(TextCompressReadCallback readCallback, TextCompressWriteCallback writeCallback,
                  void FAR* context) {
    // The nothrow allocation turns lack of memory into a FALSE answer instead of an exception, and
    // the unique_ptr frees the encoder on every return path.
    std::unique_ptr<LzhEncoder> encoder(new (std::nothrow) LzhEncoder);
    if (!encoder || !encoder->Allocate()) return FALSE;
    CallbackSource source(readCallback, context);
    CallbackSink sink(writeCallback, context);
    return encoder->Encode(source, sink);
}

BOOL TextExpandBlock(const BYTE* block, DWORD blockSize, BYTE* out, UINT plainSize) {
    std::unique_ptr<LzhDecoder> decoder(new (std::nothrow) LzhDecoder);
    if (!decoder) return FALSE;
    MemorySource source(block, blockSize);
    // Start has to come before Decode, as it ties the decoder to the source and its size.
    decoder->Start(source, blockSize);
    return decoder->Decode(plainSize, out);
}
