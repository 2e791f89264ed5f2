// The stream in memory as liblhasa's read callback, and the decode loop.
#include "tests/support/lhasa_decoder.h"

#include <lha_decoder.h>

#include <algorithm>
#include <cstring>

namespace lhasa {

namespace {

// Hands a byte vector to the library through a pull callback: Decode keeps an Input on its stack,
// the decoder calls Read on it whenever it wants packed bytes, and Decode's loop drains plain
// bytes into out until plainSize is reached or a read gives 0.
struct Input {
    const std::vector<BYTE>* data;
    std::size_t at;
};

size_t Read(void* buf, size_t len, void* user) {
    auto* in = static_cast<Input*>(user);
    // Clamped to what is left, so at never passes size() and the subtraction cannot wrap; at the
    // end Read returns 0.
    const std::size_t n = std::min(len, in->data->size() - in->at);
    if (n) std::memcpy(buf, in->data->data() + in->at, n);
    in->at += n;
    return n;
}

}  // namespace

bool Decode(const std::vector<BYTE>& stream, std::size_t plainSize, std::vector<BYTE>& out,
            WORD* crc, std::size_t piece) {
    char name[] = "-lh5-";
    LHADecoderType* type = lha_decoder_for_name(name);
    if (!type) return false;
    Input input{&stream, 0};
    LHADecoder* decoder = lha_decoder_new(type, Read, &input, plainSize);
    if (!decoder) return false;
    out.assign(plainSize, 0);
    std::size_t done = 0;
    while (done < plainSize) {
        const size_t n =
            lha_decoder_read(decoder, out.data() + done, std::min(piece, plainSize - done));
        if (n == 0) break;
        done += n;
    }
    // The CRC is kept in the decoder, so it is taken before the free.
    if (crc) *crc = lha_decoder_get_crc(decoder);
    lha_decoder_free(decoder);
    out.resize(done);
    return done == plainSize;
}

}  // namespace lhasa
