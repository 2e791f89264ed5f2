// Tests of automation values: counted strings that keep every byte, variants copied and cleared
// (run under AddressSanitizer, so a double free or a leak fails), and the conversions between the
// four variant types.
#include <gtest/gtest.h>

#include <string>

#include "platform/ole/dispatch/oleauto.h"

namespace {

// Takes the length from the string's own count, so zero bytes inside survive. A null BSTR counts
// as 0 long and gives an empty string.
std::string Bytes(BSTR s) {
    return std::string(s ? s : "", SysStringLen(s));
}

// The explicit 6 is needed because a string built from the literal alone would end at the zero
// after "a".
const std::string kOdd("a\0\x80\xE9\xFFz", 6);

TEST(Bstr, KeepsEmbeddedNulsAndHighBytes) {
    BSTR s = SysAllocStringLen(kOdd.data(), static_cast<UINT>(kOdd.size()));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 6u);
    EXPECT_EQ(Bytes(s), kOdd);
    EXPECT_EQ(s[6], '\0');  // readable as a C string
    SysFreeString(s);

    // Without a length the copy stops at the first zero byte, so "rest" is not taken over.
    BSTR c = SysAllocString("\xC4pfel\0rest");
    EXPECT_EQ(Bytes(c), "\xC4pfel");
    SysFreeString(c);

    // With no source the three bytes are expected to be zeros and the length is still 3.
    BSTR zeros = SysAllocStringLen(nullptr, 3);
    EXPECT_EQ(Bytes(zeros), std::string(3, '\0'));
    SysFreeString(zeros);

    // A null BSTR is valid input throughout: its length is 0, copying null gives null, and freeing
    // it does nothing.
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    SysFreeString(nullptr);
}

TEST(Variant, CopyIsDeepAndClearFreesTheString) {
    VARIANT a, b;
    VariantInit(&a);
    VariantInit(&b);
    a.vt = VT_BSTR;
    a.bstrVal = SysAllocStringLen(kOdd.data(), static_cast<UINT>(kOdd.size()));
    b.vt = VT_BSTR;
    b.bstrVal = SysAllocString("overwritten");  // freed by the copy (a leak would fail)
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    EXPECT_NE(b.bstrVal, a.bstrVal);
    // The source is cleared before the copy is read again, so a copy that shared its string would
    // now point at freed memory.
    EXPECT_EQ(VariantClear(&a), S_OK);
    EXPECT_EQ(a.vt, VT_EMPTY);
    EXPECT_EQ(Bytes(b.bstrVal), kOdd);  // still readable after the source went
    // Copying onto itself must keep the string; freeing the destination before reading the source
    // would lose it.
    EXPECT_EQ(VariantCopy(&b, &b), S_OK);
    EXPECT_EQ(Bytes(b.bstrVal), kOdd);

    VARIANT bad;
    // A type outside the four is refused by both copy and clear, and the copy has to find that out
    // before it touches the destination.
    bad.vt = 5;
    bad.lVal = 0;
    EXPECT_EQ(VariantCopy(&b, &bad), DISP_E_BADVARTYPE);
    EXPECT_EQ(Bytes(b.bstrVal), kOdd);  // left as it was
    EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);

    VARIANT null;
    null.vt = VT_BSTR;
    null.bstrVal = nullptr;
    // A null string stays null with type VT_BSTR and is not turned into an empty one. The string b
    // held until now is freed here.
    EXPECT_EQ(VariantCopy(&b, &null), S_OK);
    EXPECT_EQ(b.vt, VT_BSTR);
    EXPECT_EQ(b.bstrVal, nullptr);
    EXPECT_EQ(VariantClear(&b), S_OK);
}

// A variant of one of the four types, its string (if any) owned by the test.
struct Value {
    VARTYPE vt;
    LONG number;
    const char* text;  // VT_BSTR: null for a null BSTR
    // 0 means the text is measured up to its first zero byte; a text with a zero inside gives its
    // length here.
    std::size_t length = 0;
};

// The caller clears the result if it holds a string. A type outside the four gets a number, so
// that its value is not left unset.
VARIANT Make(const Value& v) {
    VARIANT out;
    VariantInit(&out);
    out.vt = v.vt;
    if (v.vt == VT_I2) out.iVal = static_cast<SHORT>(v.number);
    if (v.vt == VT_I4) out.lVal = v.number;
    if (v.vt == VT_BSTR) {
        std::size_t n = v.length ? v.length : (v.text ? std::char_traits<char>::length(v.text) : 0);
        out.bstrVal = v.text ? SysAllocStringLen(v.text, static_cast<UINT>(n)) : nullptr;
    }
    if (v.vt != VT_EMPTY && v.vt != VT_I2 && v.vt != VT_I4 && v.vt != VT_BSTR) out.lVal = 1;
    return out;
}

TEST(Variant, ChangeTypeBetweenTheFourTypes) {
    struct Case {
        Value from;
        VARTYPE to;
        HRESULT hr;
        // Read only for the two number types; the rows that make a string leave it 0.
        LONG number;       // the number made
        // Must not be null in a row that succeeds in making a string, since the result is compared
        // with it.
        const char* text;  // the text made
    };
    // The rows sit on both sides of each limit: 32767 fits VT_I2 and 32768 overflows. Well-formed
    // digits that are too large are an overflow, anything else left in the text is a type
    // mismatch. Blanks around the number are accepted, and "1\0" with length 2 fails because the
    // counted zero is no digit.
    const Case cases[] = {
        {{VT_I2, -5, nullptr}, VT_I4, S_OK, -5, nullptr},
        {{VT_I4, 32767, nullptr}, VT_I2, S_OK, 32767, nullptr},
        {{VT_I4, -32768, nullptr}, VT_I2, S_OK, -32768, nullptr},
        {{VT_I4, 32768, nullptr}, VT_I2, DISP_E_OVERFLOW, 0, nullptr},
        {{VT_I4, -32769, nullptr}, VT_I2, DISP_E_OVERFLOW, 0, nullptr},
        {{VT_BSTR, 0, " -12 "}, VT_I2, S_OK, -12, nullptr},
        {{VT_BSTR, 0, "\t+7"}, VT_I4, S_OK, 7, nullptr},
        {{VT_BSTR, 0, "2147483647"}, VT_I4, S_OK, 2147483647, nullptr},
        {{VT_BSTR, 0, "-2147483648"}, VT_I4, S_OK, static_cast<LONG>(0x80000000u), nullptr},
        {{VT_BSTR, 0, "2147483648"}, VT_I4, DISP_E_OVERFLOW, 0, nullptr},
        {{VT_BSTR, 0, "40000"}, VT_I2, DISP_E_OVERFLOW, 0, nullptr},
        {{VT_BSTR, 0, "123456789012345678901234567890"}, VT_I4, DISP_E_OVERFLOW, 0, nullptr},
        {{VT_BSTR, 0, "12a"}, VT_I2, DISP_E_TYPEMISMATCH, 0, nullptr},
        {{VT_BSTR, 0, "1 2"}, VT_I4, DISP_E_TYPEMISMATCH, 0, nullptr},
        {{VT_BSTR, 0, "-"}, VT_I4, DISP_E_TYPEMISMATCH, 0, nullptr},
        {{VT_BSTR, 0, "0x10"}, VT_I4, DISP_E_TYPEMISMATCH, 0, nullptr},
        {{VT_BSTR, 0, ""}, VT_I4, DISP_E_TYPEMISMATCH, 0, nullptr},
        {{VT_BSTR, 0, nullptr}, VT_I2, DISP_E_TYPEMISMATCH, 0, nullptr},
        {{VT_BSTR, 0, "1\0", 2}, VT_I2, DISP_E_TYPEMISMATCH, 0, nullptr},
        {{VT_I2, -32768, nullptr}, VT_BSTR, S_OK, 0, "-32768"},
        {{VT_I4, 2147483647, nullptr}, VT_BSTR, S_OK, 0, "2147483647"},
        {{VT_BSTR, 0, "\xE9t\xE9"}, VT_BSTR, S_OK, 0, "\xE9t\xE9"},
        {{VT_EMPTY, 0, nullptr}, VT_I2, S_OK, 0, nullptr},
        {{VT_EMPTY, 0, nullptr}, VT_I4, S_OK, 0, nullptr},
        {{VT_EMPTY, 0, nullptr}, VT_BSTR, S_OK, 0, ""},
        {{VT_BSTR, 0, "x"}, VT_EMPTY, S_OK, 0, nullptr},
        {{5, 0, nullptr}, VT_I4, DISP_E_BADVARTYPE, 0, nullptr},
        {{VT_I4, 1, nullptr}, 5, DISP_E_BADVARTYPE, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "from type " << c.from.vt << " " << (c.from.text ? c.from.text : "")
                     << c.from.number << " to type " << c.to);
        VARIANT src = Make(c.from);
        VARIANT dest;
        VariantInit(&dest);
        // The destination starts with a value that no row produces, so a conversion that fails
        // after writing to it is noticed.
        dest.vt = VT_I4;
        dest.lVal = 4242;
        EXPECT_EQ(VariantChangeType(&dest, &src, 0, c.to), c.hr);
        if (FAILED(c.hr)) {
            EXPECT_EQ(dest.vt, VT_I4);  // kept on failure
            EXPECT_EQ(dest.lVal, 4242);
        } else {
            ASSERT_EQ(dest.vt, c.to);
            if (c.to == VT_I2) {
                EXPECT_EQ(dest.iVal, c.number);
            }
            if (c.to == VT_I4) {
                EXPECT_EQ(dest.lVal, c.number);
            }
            if (c.to == VT_BSTR) {
                EXPECT_EQ(Bytes(dest.bstrVal), c.text);
            }
        }
        VariantClear(&dest);
        // Only a string owns memory, and clearing the row with the unknown type would merely
        // return an error.
        if (src.vt == VT_BSTR) VariantClear(&src);
    }
}

TEST(Variant, ChangeTypeInPlaceFreesTheOldString) {
    VARIANT v = Make({VT_BSTR, 0, " 99 "});
    // Source and destination are the same variant, so the number has to be read from " 99 " before
    // that string is freed.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I2), S_OK);
    EXPECT_EQ(v.vt, VT_I2);
    EXPECT_EQ(v.iVal, 99);
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Bytes(v.bstrVal), "99");
    // Converting a string to a string in place must neither lose the text nor leak the old copy.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Bytes(v.bstrVal), "99");
    VariantClear(&v);
}

}  // namespace
