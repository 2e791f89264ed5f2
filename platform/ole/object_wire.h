// The bodies of automation's requests and replies on the desktop bus, and the variants they
// carry. A request starts with its kind; a reply with the call's HRESULT.
//   create   kind 1, the class id (16 bytes)          reply: the object's id
//   names    kind 2, object, count, count strings     reply: count, count dispatch ids
//   invoke   kind 3, object, dispatch id, flags, argument count, the arguments (last to first,
//            as DISPPARAMS holds them), named-argument count, their ids, a result-wanted byte
//                                                      reply: the result, the argument error, a
//                                                      description byte and text
//   release  kind 4, object                           no reply
// Integers are little-endian; a string is a 32-bit length and its bytes (never converted); a
// variant is its 16-bit type and its value, a BSTR with a byte that says whether it is null. A
// body that does not decode (a type a variant cannot hold, a length past the end, a string longer
// than a BSTR, bytes left over) is refused.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ole/clsid.h"
#include "platform/ole/dispatch/oleauto.h"

namespace ole_wire {

enum Kind : std::uint8_t { kCreate = 1, kNames = 2, kInvoke = 3, kRelease = 4 };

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
    void Str(const char* p, std::size_t n) {
        U32(static_cast<std::uint32_t>(n));
        out_.append(p, n);
    }
    void Str(const std::string& s) { Str(s.data(), s.size()); }
    void Clsid(REFCLSID c);
    void Variant(const VARIANT& v);
    const std::string& Out() const { return out_; }

private:
    std::string out_;
};

class Reader {
public:
    explicit Reader(const std::string& s) : p_(s.data()), n_(s.size()) {}
    std::uint8_t U8() { return Need(1) ? static_cast<std::uint8_t>(p_[pos_++]) : 0; }
    std::uint16_t U16() {
        std::uint16_t lo = U8();
        return static_cast<std::uint16_t>(lo | (U8() << 8));
    }
    std::uint32_t U32() {
        std::uint32_t lo = U16();
        return lo | (static_cast<std::uint32_t>(U16()) << 16);
    }
    std::string Str();
    CLSID Clsid();
    // A variant the caller owns (VariantClear); an empty one when the body is bad.
    VARIANT Variant();
    bool Failed() const { return failed_; }
    // Whether everything was read and nothing is left over.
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

// Variants decoded from a body, freed with it.
class Variants {
public:
    Variants() = default;
    ~Variants() {
        for (auto& v : values_) VariantClear(&v);
    }
    Variants(const Variants&) = delete;
    Variants& operator=(const Variants&) = delete;
    void Add(const VARIANT& v) { values_.push_back(v); }
    VARIANT* Data() { return values_.data(); }
    std::size_t Size() const { return values_.size(); }

private:
    std::vector<VARIANT> values_;
};

}  // namespace ole_wire
