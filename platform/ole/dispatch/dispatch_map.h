// Dispatch tables and the objects that serve them. A class with automation derives from
// DispatchTarget and answers its table from GetDispatchMap, in the shape of the message maps:
//
//   const DispatchMap& CQVProtocol::GetDispatchMap() const {
//       static const DispatchMap map({
//           DispMethod("Initialize", &CQVProtocol::Initialize),  // id 1: short (LPCSTR, LPCSTR)
//           DispMethod("Open", &CQVProtocol::Open),              // id 2: void (LPCSTR)
//       });
//       return map;
//   }
//
// An entry's dispatch id is its position in the table, from 1. Argument and result types come
// from the member's signature: SHORT (short, BOOL) is VT_I2; LONG or long is VT_I4; LPCSTR,
// std::string or const std::string& going in is VT_BSTR (LPCSTR ends at the first NUL, a string
// keeps every byte); a std::string result becomes a new BSTR; void is no result.
//
// EnableAutomation gives the object its IDispatch, with a reference count of 1. When the count
// falls to 0 the virtual OnFinalRelease runs; its default deletes the object. The IDispatch lives
// inside the object and goes with it. Nothing here knows the framework: CCmdTarget derives from
// DispatchTarget, and a test or a fake can serve a class of its own.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/ole/dispatch/oleauto.h"

class DispatchTarget;

struct DispatchEntry {
    std::string name;
    std::vector<VARTYPE> arguments;  // first to last
    VARTYPE result;                  // VT_EMPTY for none
    // Runs the member with the arguments (first to last, each of its declared type) and stores its
    // answer in result (never null). May throw.
    std::function<HRESULT(DispatchTarget*, const VARIANT* arguments, VARIANT* result)> call;
};

class DispatchMap {
public:
    DispatchMap() = default;
    DispatchMap(std::initializer_list<DispatchEntry> entries) : entries_(entries) {}
    explicit DispatchMap(std::vector<DispatchEntry> entries) : entries_(std::move(entries)) {}

    std::size_t Size() const { return entries_.size(); }
    // The entry of a dispatch id; null when there is none. An entry without a name holds a
    // position only: no method has its id (a table built at run time may skip ids).
    const DispatchEntry* Find(DISPID id) const;
    // The dispatch id of a name compared without case (ASCII); DISPID_UNKNOWN when none.
    DISPID IdOf(LPCOLESTR name) const;

    // The two calls of IDispatch, served for target (see oleauto.h). Invoke takes DISPATCH_METHOD
    // and, as controllers call argument-less methods that way, DISPATCH_PROPERTYGET. Failures: an
    // unknown id or other flags DISP_E_MEMBERNOTFOUND; named arguments DISP_E_NONAMEDARGS; the
    // wrong count DISP_E_BADPARAMCOUNT; an argument that does not convert the conversion's code,
    // with *argError its index in params; a member that throws DISP_E_EXCEPTION, described in
    // *exception. Nothing thrown leaves Invoke.
    HRESULT GetIDsOfNames(const LPCOLESTR* names, UINT count, DISPID* ids) const;
    HRESULT Invoke(DispatchTarget* target, DISPID id, WORD flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* exception, UINT* argError) const;

private:
    std::vector<DispatchEntry> entries_;
};

namespace dispatch_detail {

template <typename A>
struct Argument;
template <>
struct Argument<SHORT> {
    static constexpr VARTYPE vt = VT_I2;
    static SHORT From(const VARIANT& v) { return v.iVal; }
};
template <>
struct Argument<LONG> {
    static constexpr VARTYPE vt = VT_I4;
    static LONG From(const VARIANT& v) { return v.lVal; }
};
template <>
struct Argument<long> {
    static constexpr VARTYPE vt = VT_I4;
    static long From(const VARIANT& v) { return v.lVal; }
};
template <>
struct Argument<LPCSTR> {
    static constexpr VARTYPE vt = VT_BSTR;
    static LPCSTR From(const VARIANT& v) { return v.bstrVal ? v.bstrVal : ""; }
};
template <>
struct Argument<std::string> {
    static constexpr VARTYPE vt = VT_BSTR;
    static std::string From(const VARIANT& v) {
        return v.bstrVal ? std::string(v.bstrVal, SysStringLen(v.bstrVal)) : std::string();
    }
};

// Stores a member's answer.
HRESULT StoreResult(SHORT value, VARIANT* result);
HRESULT StoreResult(LONG value, VARIANT* result);
HRESULT StoreResult(long value, VARIANT* result);
HRESULT StoreResult(const std::string& value, VARIANT* result);

template <typename R>
constexpr VARTYPE ResultType() {
    if constexpr (std::is_void_v<R>) {
        return VT_EMPTY;
    } else if constexpr (std::is_same_v<R, SHORT>) {
        return VT_I2;
    } else if constexpr (std::is_same_v<R, LONG> || std::is_same_v<R, long>) {
        return VT_I4;
    } else {
        static_assert(std::is_same_v<R, std::string>,
                      "a dispatch result is void, SHORT, LONG or std::string");
        return VT_BSTR;
    }
}

template <typename T, typename R, typename Fn, typename... Args, std::size_t... I>
HRESULT Call(T* object, Fn fn, const VARIANT* args, VARIANT* result, std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
        (object->*fn)(Argument<std::remove_cvref_t<Args>>::From(args[I])...);
        return S_OK;
    } else {
        return StoreResult((object->*fn)(Argument<std::remove_cvref_t<Args>>::From(args[I])...),
                           result);
    }
}

template <typename T, typename R, typename Fn, typename... Args>
DispatchEntry MakeEntry(const char* name, Fn fn) {
    return DispatchEntry{
        name,
        {Argument<std::remove_cvref_t<Args>>::vt...},
        ResultType<R>(),
        [fn](DispatchTarget* target, const VARIANT* args, VARIANT* result) -> HRESULT {
            return Call<T, R, Fn, Args...>(static_cast<T*>(target), fn, args, result,
                                           std::index_sequence_for<Args...>{});
        }};
}

}  // namespace dispatch_detail

template <typename T, typename R, typename... Args>
DispatchEntry DispMethod(const char* name, R (T::*fn)(Args...)) {
    return dispatch_detail::MakeEntry<T, R, decltype(fn), Args...>(name, fn);
}
template <typename T, typename R, typename... Args>
DispatchEntry DispMethod(const char* name, R (T::*fn)(Args...) const) {
    return dispatch_detail::MakeEntry<T, R, decltype(fn), Args...>(name, fn);
}

class DispatchTarget {
public:
    DispatchTarget();
    virtual ~DispatchTarget();
    DispatchTarget(const DispatchTarget&) = delete;
    DispatchTarget& operator=(const DispatchTarget&) = delete;

    // Gives the object its IDispatch (once; later calls do nothing).
    void EnableAutomation();
    // The object's IDispatch, with a reference added when asked; null before EnableAutomation.
    IDispatch* GetIDispatch(BOOL addRef);
    // The references held on the IDispatch; 0 before EnableAutomation.
    ULONG DispatchReferences() const;

    // The object's table; the default is empty.
    virtual const DispatchMap& GetDispatchMap() const;
    // The last reference went; the default deletes the object.
    virtual void OnFinalRelease();

private:
    class Dispatch;
    std::unique_ptr<Dispatch> dispatch_;
};
