// Little-endian fields in a byte string, as the layer's own wire formats and table files write
// them (the desktop bus's frames and tables, automation's requests): integers of 8, 16 and 32
// bits, raw bytes, and strings as a 32-bit length and their bytes, never converted.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace bytefields {

class Writer {
public:
    void U8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void U16(std::uint16_t v) {
        U8(static_cast<std::uint8_t>(v));
        U8(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v) {
        U16(static_cast<std::uint16_t>(v));
        U16(static_cast<std::uint16_t>(v >> 16));
    }
    void Bytes(const void* p, std::size_t n) { out_.append(static_cast<const char*>(p), n); }
    void Str(const char* p, std::size_t n) {
        U32(static_cast<std::uint32_t>(n));
        out_.append(p, n);
    }
    void Str(const std::string& s) { Str(s.data(), s.size()); }
    std::string& Out() { return out_; }
    const std::string& Out() const { return out_; }

private:
    std::string out_;
};

// Reads what a Writer wrote; a read past the end (or a Fail) sets Failed() and gives zeros.
class Reader {
public:
    Reader(const char* p, std::size_t n) : p_(p), n_(n) {}
    explicit Reader(const std::string& s) : Reader(s.data(), s.size()) {}
    std::uint8_t U8() { return Need(1) ? static_cast<std::uint8_t>(p_[pos_++]) : 0; }
    std::uint16_t U16() {
        std::uint16_t lo = U8();
        return static_cast<std::uint16_t>(lo | (U8() << 8));
    }
    std::uint32_t U32() {
        std::uint32_t lo = U16();
        return lo | (static_cast<std::uint32_t>(U16()) << 16);
    }
    bool Bytes(void* dest, std::size_t n) {
        if (!Need(n)) return false;
        std::memcpy(dest, p_ + pos_, n);
        pos_ += n;
        return true;
    }
    std::string Str() {
        std::uint32_t n = U32();
        if (!Need(n)) return {};
        std::string s(p_ + pos_, n);
        pos_ += n;
        return s;
    }
    // What was read does not make sense to the caller.
    void Fail() { failed_ = true; }
    bool Failed() const { return failed_; }
    bool AtEnd() const { return pos_ == n_; }
    // Everything was read, and nothing failed.
    bool Done() const { return !failed_ && pos_ == n_; }

private:
    bool Need(std::size_t n) {
        if (failed_ || n > n_ - pos_) {
            failed_ = true;
            return false;
        }
        return true;
    }
    const char* p_;
    std::size_t n_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

}  // namespace bytefields
