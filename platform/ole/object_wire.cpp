// Encoding of class ids and variants in automation's bodies (see object_wire.h).
#include "platform/ole/object_wire.h"

namespace ole_wire {

// Writes class ids and variants field by field and reads them back. Each reader takes the same
// fields in the same order as its writer, so the two must change together. A variant's leading
// type tells ReadVariant what follows, and bad input is marked on the Reader, which callers test
// after reading.
void WriteClsid(Writer& w, REFCLSID c) {
    w.U32(c.Data1);
    w.U16(c.Data2);
    w.U16(c.Data3);
    w.Bytes(c.Data4, sizeof c.Data4);
}

void WriteVariant(Writer& w, const VARIANT& v) {
    w.U16(v.vt);
    switch (v.vt) {
        case VT_I2:
            w.U16(static_cast<std::uint16_t>(v.iVal));
            break;
        case VT_I4:
            w.U32(static_cast<std::uint32_t>(v.lVal));
            break;
        case VT_BSTR:
            w.U8(v.bstrVal ? 1 : 0);
            // The length comes from SysStringLen, so NUL bytes inside the string survive.
            if (v.bstrVal) w.Str(v.bstrVal, SysStringLen(v.bstrVal));
            break;
        default:
            break;
    }
}

CLSID ReadClsid(Reader& r) {
    CLSID c{};
    c.Data1 = r.U32();
    c.Data2 = r.U16();
    c.Data3 = r.U16();
    r.Bytes(c.Data4, sizeof c.Data4);
    return c;
}

VARIANT ReadVariant(Reader& r) {
    VARIANT v;
    VariantInit(&v);
    switch (r.U16()) {
        case VT_EMPTY:
            break;
        case VT_I2:
            v.vt = VT_I2;
            v.iVal = static_cast<SHORT>(r.U16());
            break;
        case VT_I4:
            v.vt = VT_I4;
            v.lVal = static_cast<LONG>(r.U32());
            break;
        case VT_BSTR: {
            v.vt = VT_BSTR;
            v.bstrVal = nullptr;
            if (!r.U8()) break;
            const std::string s = r.Str();
            // Checked before the cast to a 16-bit UINT, which would turn 65537 into 1.
            if (r.Failed() || s.size() > 0xFFFF) {
                r.Fail();
                break;
            }
            v.bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
            if (!v.bstrVal) r.Fail();
            break;
        }
        default:
            r.Fail();
            break;
    }
    // Catches a value cut short as well as the refusals above, so no half-read variant leaves.
    if (r.Failed()) {
        VariantClear(&v);
        VariantInit(&v);
    }
    return v;
}

}  // namespace ole_wire
