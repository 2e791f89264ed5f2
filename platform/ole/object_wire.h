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

#include <string>
#include <vector>

#include "platform/core/byte_fields.h"
#include "platform/ole/clsid.h"
#include "platform/ole/dispatch/oleauto.h"

namespace ole_wire {

enum Kind : std::uint8_t { kCreate = 1, kNames = 2, kInvoke = 3, kRelease = 4 };

using bytefields::Reader;
using bytefields::Writer;

void WriteClsid(Writer& w, REFCLSID c);
void WriteVariant(Writer& w, const VARIANT& v);
CLSID ReadClsid(Reader& r);
// A variant the caller owns (VariantClear); an empty one, and r failed, when the body is bad.
VARIANT ReadVariant(Reader& r);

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
