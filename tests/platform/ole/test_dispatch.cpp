// Tests of dispatch tables: a test class whose table uses every signature the system's objects
// have, names found without case, the checks of Invoke on a table of calls, a table of 87 entries
// whose ids stay their positions, the IDispatch's reference count and final release, and the
// application lock.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/ole/dispatch/app_lock.h"
#include "platform/ole/dispatch/dispatch_map.h"

namespace {

// Instances live on the heap and belong to their reference count: releasing the last reference
// deletes them. The log shows which members ran, and it must outlive the object because the
// destructor writes to it too.
class Probe : public DispatchTarget {
public:
    // Without EnableAutomation, GetIDispatch would return null.
    explicit Probe(std::vector<std::string>* log) : log_(log) { EnableAutomation(); }
    ~Probe() override { log_->push_back("deleted"); }

    SHORT Initialize(LPCSTR scheme, LPCSTR url) {
        log_->push_back(std::string("Initialize ") + scheme + " " + url);
        return 1;
    }
    void Open(LPCSTR url) { log_->push_back(std::string("Open ") + url); }
    // Mixes a short and a long parameter, so each argument has to be converted to its own type;
    // the overflow and mismatch cases use this.
    LONG Add(SHORT a, LONG b) {
        log_->push_back("Add");
        return a + b;
    }
    std::string Echo(const std::string& text) {
        log_->push_back("Echo");
        return text;
    }
    std::string Name() const { return "probe"; }
    // With a 64-bit long, doubling 0x7FFFFFFF gives 4294967294 without overflowing here; the value
    // then does not fit the 32-bit result.
    long Wide(long v) { return v * 2; }
    SHORT Fail() { throw std::runtime_error("disk on fire"); }

    const DispatchMap& GetDispatchMap() const override {
        // Built once and shared by all Probe objects. An entry's position is its id, and the tests
        // call by number, so new entries belong at the end.
        static const DispatchMap map({
            DispMethod("Initialize", &Probe::Initialize),  // 1
            DispMethod("Open", &Probe::Open),              // 2
            DispMethod("Add", &Probe::Add),                // 3
            DispMethod("Echo", &Probe::Echo),              // 4
            DispMethod("Name", &Probe::Name),              // 5
            DispMethod("Wide", &Probe::Wide),              // 6
            DispMethod("Fail", &Probe::Fail),              // 7
        });
        return map;
    }

private:
    std::vector<std::string>* log_;
};

VARIANT I2(SHORT v) {
    VARIANT out;
    VariantInit(&out);
    out.vt = VT_I2;
    out.iVal = v;
    return out;
}
VARIANT I4(LONG v) {
    VARIANT out;
    VariantInit(&out);
    out.vt = VT_I4;
    out.lVal = v;
    return out;
}
// Allocates by length, so zero bytes inside the text survive. Whoever holds the VARIANT must clear
// it.
VARIANT Str(const std::string& s) {
    VARIANT out;
    VariantInit(&out);
    out.vt = VT_BSTR;
    out.bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
    return out;
}

// A call's arguments in natural order, handed over last to first as the platform does.
struct Call {
    // Reverses the arguments: 3, 4 becomes args[0] = 4 and args[1] = 3. The parameter block points
    // into args, which must therefore not grow afterwards.
    explicit Call(std::vector<VARIANT> natural) : args(natural.rbegin(), natural.rend()) {
        params = DISPPARAMS{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
    }
    // Call takes over the strings in its arguments and frees them here, so a test does not clear
    // what it passed in.
    ~Call() {
        for (auto& v : args) VariantClear(&v);
    }
    // A copy would free the same strings a second time, and its params would still point into the
    // first object's args.
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    std::vector<VARIANT> args;
    DISPPARAMS params;
};

TEST(DispatchMap, NamesAreFoundWithoutCaseAndParameterNamesAreUnknown) {
    std::vector<std::string> log;
    Probe* probe = new Probe(&log);
    // FALSE takes no extra reference, so the Release at the end drops the only one and deletes the
    // probe.
    IDispatch* d = probe->GetIDispatch(FALSE);
    struct Case {
        std::vector<LPCOLESTR> names;
        HRESULT hr;
        std::vector<DISPID> ids;
    };
    // In the last case the member is found and gets its id, but the parameter name is not, so the
    // whole call reports an unknown name.
    const Case cases[] = {
        {{"initialize"}, S_OK, {1}},
        {{"OPEN"}, S_OK, {2}},
        {{"eChO"}, S_OK, {4}},
        {{"Opens"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN}},
        {{"Open", "url"}, DISP_E_UNKNOWNNAME, {2, DISPID_UNKNOWN}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names[0]);
        // 12345 is no valid id here, so an entry that the call leaves unset fails the comparison.
        std::vector<DISPID> ids(c.names.size(), 12345);
        EXPECT_EQ(d->GetIDsOfNames(c.names.data(), static_cast<UINT>(c.names.size()), ids.data()),
                  c.hr);
        EXPECT_EQ(ids, c.ids);
    }
    UINT count = 9;
    EXPECT_EQ(d->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    d->Release();
}

TEST(DispatchMap, InvokeChecksAndConvertsItsArguments) {
    struct Case {
        const char* what;
        DISPID id;
        WORD flags;
        std::vector<VARIANT> args;  // natural order
        UINT named;
        HRESULT hr;
        VARIANT result;  // expected when hr is S_OK
        UINT argError;   // expected for a conversion failure
        const char* logged;
    };
    const VARIANT none = VARIANT{};
    std::vector<Case> cases;
    cases.push_back(
        {"right arguments", 3, DISPATCH_METHOD, {I2(3), I4(4)}, 0, S_OK, I4(7), 0, "Add"});
    cases.push_back({"strings in, short out",
                     1,
                     DISPATCH_METHOD,
                     {Str("qvnode"), Str("q://x")},
                     0,
                     S_OK,
                     I2(1),
                     0,
                     "Initialize qvnode q://x"});
    cases.push_back({"void result", 2, DISPATCH_METHOD, {Str("u")}, 0, S_OK, none, 0, "Open u"});
    cases.push_back(
        {"property get of a method", 5, DISPATCH_PROPERTYGET, {}, 0, S_OK, none, 0, nullptr});
    // The text " 5" becomes the short 5 and the short 2 widens to a long, giving 7.
    cases.push_back({"an argument that converts",
                     3,
                     DISPATCH_METHOD,
                     {Str(" 5"), I2(2)},
                     0,
                     S_OK,
                     I4(7),
                     0,
                     "Add"});
    cases.push_back(
        {"too few", 3, DISPATCH_METHOD, {I2(3)}, 0, DISP_E_BADPARAMCOUNT, none, 0, nullptr});
    cases.push_back(
        {"too many", 5, DISPATCH_METHOD, {I2(3)}, 0, DISP_E_BADPARAMCOUNT, none, 0, nullptr});
    cases.push_back({"named arguments",
                     3,
                     DISPATCH_METHOD,
                     {I2(3), I4(4)},
                     1,
                     DISP_E_NONAMEDARGS,
                     none,
                     0,
                     nullptr});
    // argError is an index into the reversed array, so the last argument has index 0 and the
    // first, in the next case, index 1.
    cases.push_back({"last argument not a number",
                     3,
                     DISPATCH_METHOD,
                     {I2(3), Str("x")},
                     0,
                     DISP_E_TYPEMISMATCH,
                     none,
                     0,
                     nullptr});
    cases.push_back({"first argument not a number",
                     3,
                     DISPATCH_METHOD,
                     {Str("x"), I4(3)},
                     0,
                     DISP_E_TYPEMISMATCH,
                     none,
                     1,
                     nullptr});
    // 40000 is above 32767, the largest short, so it fails as an overflow and not as a type
    // mismatch.
    cases.push_back({"a short that overflows",
                     3,
                     DISPATCH_METHOD,
                     {I4(40000), I4(1)},
                     0,
                     DISP_E_OVERFLOW,
                     none,
                     1,
                     nullptr});
    cases.push_back({"a long result that overflows",
                     6,
                     DISPATCH_METHOD,
                     {I4(0x7FFFFFFF)},
                     0,
                     DISP_E_OVERFLOW,
                     none,
                     0,
                     nullptr});
    // The table has ids 1 to 7, so 0 and 8 are the nearest ones outside it.
    cases.push_back(
        {"unknown id 0", 0, DISPATCH_METHOD, {}, 0, DISP_E_MEMBERNOTFOUND, none, 0, nullptr});
    cases.push_back(
        {"unknown id 8", 8, DISPATCH_METHOD, {}, 0, DISP_E_MEMBERNOTFOUND, none, 0, nullptr});
    cases.push_back(
        {"property put", 5, DISPATCH_PROPERTYPUT, {}, 0, DISP_E_MEMBERNOTFOUND, none, 0, nullptr});
    cases.back().result = Str("probe");
    // Index 3 is the property get case. Inserting a case before it would move the expected text to
    // the wrong one.
    cases[3].result = Str("probe");
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> log;
        Probe* probe = new Probe(&log);
        IDispatch* d = probe->GetIDispatch(FALSE);
        Call call(c.args);
        DISPID named = 0;
        call.params.cNamedArgs = c.named;
        // The array of named ids is set only when the count is nonzero; otherwise it stays null.
        if (c.named) call.params.rgdispidNamedArgs = &named;
        VARIANT result;
        VariantInit(&result);
        // A start value that is no argument index, so a call that does not set it is noticed.
        UINT argError = 999;
        EXPECT_EQ(d->Invoke(c.id, c.flags, &call.params, &result, nullptr, &argError), c.hr);
        if (c.hr == S_OK) {
            ASSERT_EQ(result.vt, c.result.vt);
            if (result.vt == VT_I2) {
                EXPECT_EQ(result.iVal, c.result.iVal);
            }
            if (result.vt == VT_I4) {
                EXPECT_EQ(result.lVal, c.result.lVal);
            }
            if (result.vt == VT_BSTR) {
                EXPECT_STREQ(result.bstrVal, c.result.bstrVal);
            }
        } else {
            EXPECT_EQ(result.vt, VT_EMPTY);
        }
        // The overflow of id 6 comes from the result and concerns no argument, so the index is
        // compared only for the overflow of id 3.
        if (c.hr == DISP_E_TYPEMISMATCH || (c.hr == DISP_E_OVERFLOW && c.id == 3)) {
            EXPECT_EQ(argError, c.argError);
        }
        // A null here also covers the property get of Name, which logs nothing; that case is
        // proved by its result. The log has to be checked before the Release, which adds
        // "deleted".
        if (c.logged) {
            EXPECT_EQ(log, std::vector<std::string>{c.logged});
        } else {
            EXPECT_TRUE(log.empty());  // a refused call never reaches the member
        }
        VariantClear(&result);
        VariantClear(&c.result);
        d->Release();
    }
}

TEST(DispatchMap, AMemberThatThrowsGivesAnExceptionWithItsDescription) {
    std::vector<std::string> log;
    Probe* probe = new Probe(&log);
    IDispatch* d = probe->GetIDispatch(FALSE);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO info{};
    EXPECT_EQ(d->Invoke(7, DISPATCH_METHOD, &none, &result, &info, nullptr), DISP_E_EXCEPTION);
    EXPECT_STREQ(info.bstrDescription, "disk on fire");
    EXPECT_TRUE(FAILED(info.scode));
    // The description was allocated by Invoke and belongs to the caller.
    FreeExcepInfo(&info);
    // With no place for a result, the details or the argument index, the error code alone still
    // reports the exception.
    EXPECT_EQ(d->Invoke(7, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), DISP_E_EXCEPTION);
    d->Release();
}

TEST(DispatchMap, AStringResultIsANewBstrTheCallerFrees) {
    std::vector<std::string> log;
    Probe* probe = new Probe(&log);
    IDispatch* d = probe->GetIDispatch(FALSE);
    // Six bytes, starting with a zero, so the length must be given. The literal is split because
    // the e after \xFF would otherwise be read as another hex digit.
    const std::string odd(
        "\0\x80\xFF"
        "end",
        6);
    {
        Call call({Str(odd)});
        VARIANT result;
        VariantInit(&result);
        ASSERT_EQ(d->Invoke(4, DISPATCH_METHOD, &call.params, &result, nullptr, nullptr), S_OK);
        ASSERT_EQ(result.vt, VT_BSTR);
        // A different pointer shows that the result is a string of its own, so clearing both it
        // and the argument frees each once.
        EXPECT_NE(result.bstrVal, call.args[0].bstrVal);
        EXPECT_EQ(std::string(result.bstrVal, SysStringLen(result.bstrVal)), odd);
        VariantClear(&result);
    }
    {
        // Without a result the answer is made and freed by the call (a leak fails under ASan).
        Call call({Str("dropped")});
        EXPECT_EQ(d->Invoke(4, DISPATCH_METHOD, &call.params, nullptr, nullptr, nullptr), S_OK);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"Echo", "Echo"}));
    d->Release();
}

// 87 entries, each answering its own number: the ids are the positions, from 1.
class Wide : public DispatchTarget {
public:
    // Each N makes a separate member function, so the returned number tells which entry was
    // called.
    template <int N>
    SHORT Get() {
        return N;
    }
    // Expands to one entry per index: I = 0 pairs Method1 with Get<1>, and I = 86 pairs Method87
    // with Get<87>.
    template <std::size_t... I>
    static std::vector<DispatchEntry> Entries(std::index_sequence<I...>) {
        return {DispMethod(Names()[I].c_str(), &Wide::Get<static_cast<int>(I) + 1>)...};
    }
    // The names are static because the entries are built from their c_str pointers. They are
    // finished while the map is being built, so they are also destroyed after it.
    static const std::vector<std::string>& Names() {
        static const std::vector<std::string> names = [] {
            std::vector<std::string> n;
            for (int i = 1; i <= 87; ++i) n.push_back("Method" + std::to_string(i));
            return n;
        }();
        return names;
    }
    const DispatchMap& GetDispatchMap() const override {
        static const DispatchMap map(Entries(std::make_index_sequence<87>{}));
        return map;
    }
};

TEST(DispatchMap, IdsArePositionsInAMapOf87Entries) {
    // Lives on the stack, so the test must not release its last reference: the default final
    // release would delete it.
    Wide wide;
    wide.EnableAutomation();
    IDispatch* d = wide.GetIDispatch(FALSE);
    ASSERT_EQ(wide.GetDispatchMap().Size(), 87u);
    for (int i = 1; i <= 87; ++i) {
        const std::string name = "METHOD" + std::to_string(i);
        LPCOLESTR names[] = {name.c_str()};
        DISPID id = 0;
        ASSERT_EQ(d->GetIDsOfNames(names, 1, &id), S_OK);
        EXPECT_EQ(id, i);
        VARIANT result;
        VariantInit(&result);
        // A member without parameters can be called with no parameter block at all.
        ASSERT_EQ(d->Invoke(id, DISPATCH_METHOD, nullptr, &result, nullptr, nullptr), S_OK);
        EXPECT_EQ(result.iVal, i);
    }
    EXPECT_EQ(d->Invoke(88, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
}

// Replaces the default final release, which deletes, with a counter. The object can therefore live
// on the stack and be examined after its last reference is gone.
class Kept : public DispatchTarget {
public:
    void OnFinalRelease() override { ++finalReleases; }
    int finalReleases = 0;
};

TEST(DispatchTarget, TheLastReleaseCallsOnFinalReleaseWhoseDefaultDeletes) {
    std::vector<std::string> log;
    Probe* probe = new Probe(&log);
    EXPECT_EQ(probe->DispatchReferences(), 1u);
    // TRUE adds a reference for the caller, taking the count from 1 to 2. AddRef makes it 3, and
    // the three releases bring it to 0, after which probe is gone.
    IDispatch* d = probe->GetIDispatch(TRUE);
    EXPECT_EQ(probe->DispatchReferences(), 2u);
    EXPECT_EQ(d->AddRef(), 3u);
    EXPECT_EQ(d->Release(), 2u);
    EXPECT_EQ(d->Release(), 1u);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(d->Release(), 0u);
    EXPECT_EQ(log, std::vector<std::string>{"deleted"});

    Kept kept;
    EXPECT_EQ(kept.GetIDispatch(TRUE), nullptr);  // no automation yet
    kept.EnableAutomation();
    kept.GetIDispatch(FALSE)->Release();
    EXPECT_EQ(kept.finalReleases, 1);
    // The count is already 0 and stays there, so the final release does not run a second time.
    EXPECT_EQ(kept.GetIDispatch(FALSE)->Release(), 0u);  // nothing left to release
    EXPECT_EQ(kept.finalReleases, 1);
}

// The handler below captures nothing, so it counts in a global, which the test sets back to 0 in
// case it runs more than once.
int g_released = 0;

TEST(AppLock, CountsLocksAndCallsTheHandlerWhenTheLastGoes) {
    g_released = 0;
    OleReleaseAllHandler previous = AfxOleSetReleaseAllHandler([] { ++g_released; });
    // The lock count is shared by the whole process, so this also requires that no earlier test
    // left a lock behind.
    EXPECT_TRUE(AfxOleCanExitApp());
    AfxOleLockApp();
    AfxOleLockApp();
    EXPECT_FALSE(AfxOleCanExitApp());
    EXPECT_EQ(AfxOleLockCount(), 2);
    AfxOleUnlockApp();
    EXPECT_EQ(g_released, 0);
    AfxOleUnlockApp();
    EXPECT_EQ(g_released, 1);
    EXPECT_TRUE(AfxOleCanExitApp());
    AfxOleUnlockApp();  // not below 0, and no second call
    EXPECT_EQ(AfxOleLockCount(), 0);
    EXPECT_EQ(g_released, 1);
    // Puts the earlier handler back so that later tests in this process do not call the counter.
    AfxOleSetReleaseAllHandler(previous);
}

}  // namespace
