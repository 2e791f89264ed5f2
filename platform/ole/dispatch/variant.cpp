// Counted strings and variants: allocation, copying and the conversions between the types a
// variant holds (see oleauto.h).
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ole/dispatch/oleauto.h"

namespace {

// Builds each BSTR as one heap block: a 32-bit length, the bytes, then a NUL. The BSTR points just
// past the length, so it also reads as ordinary text, and SysStringLen and SysFreeString step back
// over the header. A variant owns the BSTR it holds. Copying and converting build the new value
// first and free the destination's old string only once nothing more can fail.
constexpr std::size_t kHeader = sizeof(std::uint32_t);

bool Holdable(VARTYPE vt) {
    return vt == VT_EMPTY || vt == VT_I2 || vt == VT_I4 || vt == VT_BSTR;
}

bool Blank(char c) {
    return c == ' ' || c == '\t';
}

// Decimal text with an optional sign and blanks around it.
HRESULT ParseDecimal(const char* p, std::size_t n, LONG lowest, LONG highest, LONG* out) {
    std::size_t i = 0;
    while (i < n && Blank(p[i])) ++i;
    bool negative = false;
    if (i < n && (p[i] == '+' || p[i] == '-')) negative = p[i++] == '-';
    // Remembered so that text without a digit, such as "", "-" or blanks alone, is a type mismatch
    // and not zero.
    std::size_t digits = i;
    long long value = 0;
    bool overflow = false;
    while (i < n && p[i] >= '0' && p[i] <= '9') {
        if (!overflow) {
            value = value * 10 + (p[i] - '0');
            // Past 2^32 the value is out of range for a LONG with either sign, so adding stops
            // long before long long could overflow. The digits are still consumed, so
            // "99999999999x" gives a type mismatch, not an overflow.
            if (value > 0x100000000LL) overflow = true;
        }
        ++i;
    }
    if (i == digits) return DISP_E_TYPEMISMATCH;
    while (i < n && Blank(p[i])) ++i;
    if (i != n) return DISP_E_TYPEMISMATCH;
    if (negative) value = -value;
    // The sign is already applied, so for VT_I2 "-32768" passes while "32768" overflows.
    if (overflow || value < lowest || value > highest) return DISP_E_OVERFLOW;
    *out = static_cast<LONG>(value);
    return S_OK;
}

}  // namespace

BSTR SysAllocString(LPCOLESTR text) {
    if (!text) return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(std::strlen(text)));
}

// A length is a UINT, 16 bits as on the platform: a longer string cannot be made.
static BSTR AllocBytes(const char* text, std::size_t len) {
    if (len > 0xFFFF) return nullptr;
    auto* block = static_cast<char*>(std::malloc(kHeader + len + 1));
    if (!block) return nullptr;
    const auto n = static_cast<std::uint32_t>(len);
    std::memcpy(block, &n, kHeader);
    if (text)
        std::memcpy(block + kHeader, text, len);
    else
        std::memset(block + kHeader, 0, len);
    block[kHeader + len] = '\0';
    return block + kHeader;
}

BSTR SysAllocStringLen(LPCOLESTR text, UINT len) {
    return AllocBytes(text, len);
}

UINT SysStringLen(BSTR s) {
    if (!s) return 0;
    // The stored count is used, not a search for a NUL, so a NUL inside the string counts as a
    // byte.
    std::uint32_t n;
    std::memcpy(&n, s - kHeader, kHeader);
    return static_cast<UINT>(n);
}

void SysFreeString(BSTR s) {
    if (s) std::free(s - kHeader);
}

void FreeExcepInfo(EXCEPINFO* info) {
    if (!info) return;
    SysFreeString(info->bstrSource);
    SysFreeString(info->bstrDescription);
    SysFreeString(info->bstrHelpFile);
    info->bstrSource = info->bstrDescription = info->bstrHelpFile = nullptr;
}

void VariantInit(VARIANTARG* v) {
    v->vt = VT_EMPTY;
    v->lVal = 0;
}

HRESULT VariantClear(VARIANTARG* v) {
    if (!Holdable(v->vt)) return DISP_E_BADVARTYPE;
    if (v->vt == VT_BSTR) SysFreeString(v->bstrVal);
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src) {
    if (!Holdable(src->vt)) return DISP_E_BADVARTYPE;
    if (dest == src) return S_OK;
    VARIANT copy = *src;
    if (src->vt == VT_BSTR && src->bstrVal) {
        // The new string is made before dest is touched: if memory runs out, dest keeps its old
        // value.
        copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
        if (!copy.bstrVal) return E_OUTOFMEMORY;
    }
    VariantClear(dest);
    *dest = copy;
    return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* src, WORD, VARTYPE vt) {
    if (!Holdable(src->vt) || !Holdable(vt)) return DISP_E_BADVARTYPE;
    VARIANT out;
    VariantInit(&out);
    out.vt = vt;
    if (vt == VT_EMPTY) {
        // nothing to make
    } else if (vt == VT_BSTR) {
        std::string text;
        if (src->vt == VT_I2) text = std::to_string(src->iVal);
        if (src->vt == VT_I4) text = std::to_string(src->lVal);
        if (src->vt == VT_BSTR)
            text.assign(src->bstrVal ? src->bstrVal : "", SysStringLen(src->bstrVal));
        // An empty variant or a null BSTR leaves text empty, so the result is a zero-length BSTR,
        // not a null one.
        out.bstrVal = AllocBytes(text.data(), text.size());
        if (!out.bstrVal) return E_OUTOFMEMORY;
    } else {
        const LONG lowest = vt == VT_I2 ? -32768 : static_cast<LONG>(0x80000000u);
        const LONG highest = vt == VT_I2 ? 32767 : 0x7FFFFFFF;
        LONG value = 0;
        if (src->vt == VT_I2) value = src->iVal;
        if (src->vt == VT_I4) value = src->lVal;
        if (src->vt == VT_BSTR) {
            HRESULT hr = ParseDecimal(src->bstrVal ? src->bstrVal : "", SysStringLen(src->bstrVal),
                                      lowest, highest, &value);
            if (FAILED(hr)) return hr;
        }
        // Needed for numeric sources: a LONG of 40000 asked for as VT_I2 stops here. ParseDecimal
        // has already checked text.
        if (value < lowest || value > highest) return DISP_E_OVERFLOW;
        if (vt == VT_I2)
            out.iVal = static_cast<SHORT>(value);
        else
            out.lVal = value;
    }
    // Freed only now that out is complete, so dest and src may be the same variant and a failed
    // conversion leaves dest as it was. dest must be initialized, since its old type decides what
    // is freed.
    if (dest->vt == VT_BSTR) SysFreeString(dest->bstrVal);
    *dest = out;
    return S_OK;
}
