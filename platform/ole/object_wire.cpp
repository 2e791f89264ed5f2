// Encoding of class ids, strings and variants in automation's bodies (see object_wire.h).
#include "platform/ole/object_wire.h"

namespace ole_wire {

void Writer::Clsid(REFCLSID c) {
    U32(c.Data1);
    U16(c.Data2);
    U16(c.Data3);
    out_.append(reinterpret_cast<const char*>(c.Data4), sizeof c.Data4);
}

void Writer::Variant(const VARIANT& v) {
    U16(v.vt);
    switch (v.vt) {
        case VT_I2:
            U16(static_cast<std::uint16_t>(v.iVal));
            break;
        case VT_I4:
            U32(static_cast<std::uint32_t>(v.lVal));
            break;
        case VT_BSTR:
            U8(v.bstrVal ? 1 : 0);
            if (v.bstrVal) Str(v.bstrVal, SysStringLen(v.bstrVal));
            break;
        default:
            break;
    }
}

std::string Reader::Str() {
    const std::uint32_t n = U32();
    if (!Need(n)) return {};
    std::string s(p_ + pos_, n);
    pos_ += n;
    return s;
}

CLSID Reader::Clsid() {
    CLSID c{};
    c.Data1 = U32();
    c.Data2 = U16();
    c.Data3 = U16();
    for (BYTE& b : c.Data4) b = U8();
    return c;
}

VARIANT Reader::Variant() {
    VARIANT v;
    VariantInit(&v);
    const VARTYPE vt = U16();
    switch (vt) {
        case VT_EMPTY:
            break;
        case VT_I2:
            v.vt = VT_I2;
            v.iVal = static_cast<SHORT>(U16());
            break;
        case VT_I4:
            v.vt = VT_I4;
            v.lVal = static_cast<LONG>(U32());
            break;
        case VT_BSTR: {
            v.vt = VT_BSTR;
            v.bstrVal = nullptr;
            if (U8()) {
                const std::string s = Str();
                if (failed_ || s.size() > 0xFFFF) {
                    failed_ = true;
                    VariantInit(&v);
                    break;
                }
                v.bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
                if (!v.bstrVal) {
                    failed_ = true;
                    VariantInit(&v);
                }
            }
            break;
        }
        default:
            failed_ = true;
            break;
    }
    if (failed_) {
        VariantClear(&v);
        VariantInit(&v);
    }
    return v;
}

}  // namespace ole_wire
