// Dispatch tables: names to positions, calls checked and converted argument by argument, and the
// IDispatch that a DispatchTarget hands out (see dispatch_map.h).
#include "platform/ole/dispatch/dispatch_map.h"

#include <exception>
#include <new>

namespace {

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The NUL test inside the loop stops before reading past the end of b, and the one after it
// rejects a longer b: "Open" does not match "OpenFile".
bool SameName(const std::string& a, LPCOLESTR b) {
    std::size_t i = 0;
    for (; i < a.size(); ++i) {
        if (b[i] == '\0' || AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    }
    return b[i] == '\0';
}

// The record is overwritten, not freed, so it must own no strings on entry. The new description
// belongs to the caller.
void Describe(EXCEPINFO* exception, const char* text) {
    if (!exception) return;
    *exception = EXCEPINFO{};
    exception->bstrDescription = SysAllocString(text);
    exception->scode = E_FAIL;
}

// Converted arguments, freed however the call ends.
class Arguments {
public:
    explicit Arguments(std::size_t n) : values_(n) {
        // The destructor clears every element, including those a failed conversion never reached,
        // so each must be a valid empty variant from the start.
        for (auto& v : values_) VariantInit(&v);
    }
    ~Arguments() {
        for (auto& v : values_) VariantClear(&v);
    }
    // A copy would hold the same string pointers and free them a second time.
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;
    VARIANT* Data() { return values_.data(); }
    VARIANT& operator[](std::size_t i) { return values_[i]; }

private:
    std::vector<VARIANT> values_;
};

}  // namespace

const DispatchEntry* DispatchMap::Find(DISPID id) const {
    // Ids start at 1 and positions at 0. Zero and negative ids are refused before the cast to an
    // unsigned type.
    if (id < 1 || static_cast<std::size_t>(id) > entries_.size()) return nullptr;
    const DispatchEntry& e = entries_[static_cast<std::size_t>(id) - 1];
    return e.name.empty() ? nullptr : &e;
}

DISPID DispatchMap::IdOf(LPCOLESTR name) const {
    if (!name || !*name) return DISPID_UNKNOWN;
    // The first entry wins when names repeat. A nameless entry cannot match, because an empty name
    // was refused above.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (SameName(entries_[i].name, name)) return static_cast<DISPID>(i + 1);
    }
    return DISPID_UNKNOWN;
}

HRESULT DispatchMap::GetIDsOfNames(const LPCOLESTR* names, UINT count, DISPID* ids) const {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    ids[0] = IdOf(names[0]);
    // There are no named arguments, so no parameter name is known.
    for (UINT i = 1; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    // Asking for parameter names too makes the call fail even when the method is known, but ids[0]
    // still holds its id.
    return ids[0] == DISPID_UNKNOWN || count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
}

HRESULT DispatchMap::Invoke(DispatchTarget* target, DISPID id, WORD flags, DISPPARAMS* params,
                            VARIANT* result, EXCEPINFO* exception, UINT* argError) const {
    const DispatchEntry* entry = Find(id);
    if (!entry || !(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
    // Null params count as a call without arguments.
    const UINT given = params ? params->cArgs : 0;
    if (params && params->cNamedArgs > 0) return DISP_E_NONAMEDARGS;
    if (given != entry->arguments.size()) return DISP_E_BADPARAMCOUNT;
    if (given > 0 && !params->rgvarg) return E_INVALIDARG;
    try {
        Arguments args(given);
        for (UINT i = 0; i < given; ++i) {
            // With three arguments, args[0] is converted from rgvarg[2]. The results go into args,
            // so the caller's own variants are not changed.
            const UINT index = given - 1 - i;  // the arguments come last to first
            HRESULT hr =
                VariantChangeType(&args[i], &params->rgvarg[index], 0, entry->arguments[i]);
            if (FAILED(hr)) {
                // The position is in the caller's order: when the first of three arguments does
                // not convert, this is 2.
                if (argError) *argError = index;
                return hr;
            }
        }
        VARIANT answer;
        VariantInit(&answer);
        // The member may release the last reference and so delete target, which must not be used
        // after this. args outlives the call, as an LPCSTR parameter points into its strings.
        HRESULT hr = entry->call(target, args.Data(), &answer);
        // Ownership of a string answer passes to the caller. What result held before is
        // overwritten without being freed.
        if (result) {
            *result = answer;
        } else {
            VariantClear(&answer);
        }
        return hr;
    } catch (const std::bad_alloc&) {
        Describe(exception, "Out of memory.");
    } catch (const std::exception& e) {
        Describe(exception, e.what());
    } catch (...) {
        Describe(exception, "The method failed.");
    }
    return DISP_E_EXCEPTION;
}

namespace dispatch_detail {

HRESULT StoreResult(SHORT value, VARIANT* result) {
    result->vt = VT_I2;
    result->iVal = value;
    return S_OK;
}

HRESULT StoreResult(LONG value, VARIANT* result) {
    result->vt = VT_I4;
    result->lVal = value;
    return S_OK;
}

HRESULT StoreResult(long value, VARIANT* result) {
    // long can be wider than LONG, so the range is checked before the cast could cut the value:
    // 2147483647 passes and 2147483648 overflows.
    if (value < -0x80000000L || value > 0x7FFFFFFFL) return DISP_E_OVERFLOW;
    return StoreResult(static_cast<LONG>(value), result);
}

HRESULT StoreResult(const std::string& value, VARIANT* result) {
    if (value.size() > 0xFFFF) return E_OUTOFMEMORY;  // longer than a BSTR can be
    // Copying by length keeps NUL bytes inside the string. The type is set only once the copy
    // exists, so a failure leaves result as it was.
    BSTR s = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
    if (!s) return E_OUTOFMEMORY;
    result->vt = VT_BSTR;
    result->bstrVal = s;
    return S_OK;
}

}  // namespace dispatch_detail

// --- The object's IDispatch ----------------------------------------------------------------------

class DispatchTarget::Dispatch final : public IDispatch {
public:
    explicit Dispatch(DispatchTarget* owner) : owner_(owner) {}

    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        // A Release too many must not wrap the unsigned count or run OnFinalRelease again.
        if (references_ == 0) return 0;
        if (--references_ > 0) return references_;
        owner_->OnFinalRelease();  // may delete the owner and this with it
        // A literal 0, because reading references_ here could touch a deleted object.
        return 0;
    }
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetIDsOfNames(const LPCOLESTR* names, UINT count, DISPID* ids) override {
        return owner_->GetDispatchMap().GetIDsOfNames(names, count, ids);
    }
    HRESULT Invoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                   UINT* argError) override {
        // A member may release the last reference during the call: the map is the class's
        // static, so it outlives the object.
        return owner_->GetDispatchMap().Invoke(owner_, id, flags, params, result, exception,
                                               argError);
    }
    ULONG References() const { return references_; }

private:
    DispatchTarget* owner_;
    // This first reference belongs to whoever enabled automation; GetIDispatch adds another only
    // when asked.
    ULONG references_ = 1;
};

DispatchTarget::DispatchTarget() = default;
// Defined here, where Dispatch is complete, because unique_ptr needs the whole type to delete it.
DispatchTarget::~DispatchTarget() = default;

void DispatchTarget::EnableAutomation() {
    // Replacing an existing Dispatch would leave clients with a dangling pointer and lose their
    // count.
    if (!dispatch_) dispatch_ = std::make_unique<Dispatch>(this);
}

IDispatch* DispatchTarget::GetIDispatch(BOOL addRef) {
    if (!dispatch_) return nullptr;
    if (addRef) dispatch_->AddRef();
    return dispatch_.get();
}

ULONG DispatchTarget::DispatchReferences() const {
    return dispatch_ ? dispatch_->References() : 0;
}

const DispatchMap& DispatchTarget::GetDispatchMap() const {
    // Static because the caller gets a reference. With no entries, every name and id is unknown.
    static const DispatchMap empty;
    return empty;
}

// The default suits only objects made with new; a class whose objects live elsewhere must override
// it.
void DispatchTarget::OnFinalRelease() {
    delete this;
}
