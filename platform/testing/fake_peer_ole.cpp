// The fake peer's automation (see fake_peer.h): the classes it serves, built from the script into
// dispatch tables whose methods record their calls and answer a constant, an argument or what a
// call back to the caller's objects answers; and the client actions it carries out in order once
// it is ready, on a hidden window's posted message.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/core/codepage.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/environment.h"
#include "platform/ole/factory.h"
#include "platform/ole/ole_init.h"
#include "platform/shell/registry.h"
#include "platform/testing/fake_peer.h"
#include "platform/user/window.h"

namespace qvtest {
namespace {

constexpr char kActionClass[] = "QvFakePeerOle";
// StartOle posts this to the hidden window, so the actions start when a message loop dispatches it
// and not inside StartOle.
constexpr UINT kRunActions = WM_USER + 1;
constexpr UINT kRegisterTimer = 1;

// Writes a result code as eight hex digits, so E_POINTER reads "0x80004003" and not a negative
// number.
std::string Code(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

// A variant as the record writes it: a number, or a string in quotes.
std::string Show(const VARIANT& v) {
    switch (v.vt) {
        case VT_I2:
            return std::to_string(v.iVal);
        case VT_I4:
            return std::to_string(v.lVal);
        case VT_BSTR:
            // The length comes from the BSTR itself, so zero bytes inside the text are kept. A
            // null BSTR has length 0 and shows as an empty quoted string.
            return QuoteForRecord(std::string(v.bstrVal ? v.bstrVal : "", SysStringLen(v.bstrVal)));
        // Types other than the three above, not just VT_EMPTY, end up here.
        default:
            return "empty";
    }
}

// Maps a script word to its variant type. On an unknown word it returns false and leaves *vt as it
// was; "void" is accepted where the caller allows it, which is for a method's result.
bool TypeOf(const std::string& word, VARTYPE* vt, bool allowVoid) {
    if (word == "short")
        *vt = VT_I2;
    else if (word == "long")
        *vt = VT_I4;
    else if (word == "string")
        *vt = VT_BSTR;
    else if (word == "void" && allowVoid)
        *vt = VT_EMPTY;
    else
        return false;
    return true;
}

// The returned variant owns a newly allocated BSTR, which the caller frees with VariantClear.
VARIANT Text(const std::string& s) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
    return v;
}

// Base 0 lets the prefix choose the base: "16" and "0x10" both give 16, and "010" gives 8. The
// whole word must be a number, so "12x" and an empty word fail, though *out is written even then.
bool Number(const std::string& s, long* out) {
    char* end = nullptr;
    *out = std::strtol(s.c_str(), &end, 0);
    return !s.empty() && end && !*end;
}

// A leading brace marks the text of a CLSID; other names are looked up as a ProgID.
HRESULT ClassOf(const std::string& name, CLSID* clsid) {
    if (!name.empty() && name[0] == '{') return CLSIDFromString(name.c_str(), clsid);
    return CLSIDFromProgID(name.c_str(), clsid);
}

}  // namespace

struct FakePeerScript::OleState {
    struct Method {
        std::string name;
        DISPID id = 0;  // 0: its position
        std::vector<VARTYPE> args;
        VARTYPE result = VT_EMPTY;
        enum class Answer { None, Value, Arg, Callback } answer = Answer::None;
        std::string value;   // Value: the text; Callback: the ProgID
        std::string method;  // Callback: the method called back
        // Counts from 1; ApplyOle checks that it lies within args.
        long arg = 0;
    };
    struct Class {
        std::string progID;
        CLSID clsid{};
        std::vector<Method> methods;
        // Filled by StartOle once the script's methods have been read. Objects hand it out by
        // reference, so it must stay in place while they live.
        DispatchMap map;
        std::unique_ptr<COleObjectFactory> factory;
    };
    class Object : public DispatchTarget {
    public:
        explicit Object(const Class* c) : class_(c) { EnableAutomation(); }
        const DispatchMap& GetDispatchMap() const override { return class_->map; }

    private:
        // Not owned: the class description must outlive the objects made from it.
        const Class* class_;
    };

    // Held by pointer so that a Class keeps its address when the vector grows; objects and
    // factories point at it.
    std::vector<std::unique_ptr<Class>> classes;
    // The words of each client line, in script order. ApplyOle has checked their number and types,
    // so RunActions indexes them directly.
    std::vector<std::vector<std::string>> actions;
    bool registerServer = false;
    long registerDelay = 0;
    bool started = false;
    HWND window = nullptr;
    // Each entry holds one reference, given up by ole-release, by a new object under the same name
    // or by StopOle.
    std::map<std::string, IDispatch*> objects;
    std::map<std::string, int> waited;  // ole-wait-message: the messages waited for, by name

    static HRESULT Answer(FakePeerScript* peer, const Method& m, const VARIANT* args,
                          VARIANT* result);
    static DispatchMap Build(FakePeerScript* peer, const Class& c);
    void RunActions(FakePeerScript* peer);
    void RegisterServer(FakePeerScript* peer);
};

// Runs for each incoming call. The call is recorded before the answer is worked out, so events
// caused by a call back come after it in the record. The arguments arrive first to last, in the
// order of the script's list.
HRESULT FakePeerScript::OleState::Answer(FakePeerScript* peer, const Method& m, const VARIANT* args,
                                         VARIANT* result) {
    std::string event = "call " + m.name;
    for (std::size_t i = 0; i < m.args.size(); ++i) event += " " + Show(args[i]);
    peer->Record(event);
    VARIANT answer;
    VariantInit(&answer);
    HRESULT hr = S_OK;
    switch (m.answer) {
        case Method::Answer::None:
            // ApplyOle allows this answer for void methods alone, so there is no result to fill
            // in.
            return S_OK;
        case Method::Answer::Value:
            answer = Text(m.value);
            break;
        case Method::Answer::Arg:
            // The script counts arguments from 1, so "arg 1" reads args[0]. The copy has its own
            // string, which keeps the VariantClear below away from the caller's argument.
            hr = VariantCopy(&answer, &args[m.arg - 1]);
            break;
        case Method::Answer::Callback: {
            CLSID clsid;
            IDispatch* d = nullptr;
            // Each step runs only if the one before succeeded, so the first failure becomes the
            // result of the whole call.
            hr = ClassOf(m.value, &clsid);
            if (SUCCEEDED(hr)) hr = OleCreateDispatch(clsid, &d);
            DISPID id = DISPID_UNKNOWN;
            LPCOLESTR names[] = {m.method.c_str()};
            if (SUCCEEDED(hr)) hr = d->GetIDsOfNames(names, 1, &id);
            if (SUCCEEDED(hr)) {
                // Invoke expects the last argument first, so (a, b, c) is passed on as (c, b, a).
                // These are plain copies of the variants whose strings still belong to the caller,
                // so they must not be cleared here.
                std::vector<VARIANT> reversed(args, args + m.args.size());
                std::reverse(reversed.begin(), reversed.end());
                DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
                hr = d->Invoke(id, DISPATCH_METHOD, &params, &answer, nullptr, nullptr);
            }
            // Also reached when the name lookup or the call failed after the object had been
            // created.
            if (d) d->Release();
            break;
        }
    }
    // The answer takes the type the script declares: the value "12" of a method returning short
    // becomes the number 12. If it cannot be converted, the caller gets that error. A void method
    // leaves the result alone.
    if (SUCCEEDED(hr) && m.result != VT_EMPTY) hr = VariantChangeType(result, &answer, 0, m.result);
    VariantClear(&answer);
    return hr;
}

// Turns the methods of a class into a table in which the entry at index n - 1 has the DISPID n.
DispatchMap FakePeerScript::OleState::Build(FakePeerScript* peer, const Class& c) {
    std::vector<DispatchEntry> entries;
    for (std::size_t i = 0; i < c.methods.size(); ++i) {
        const Method& m = c.methods[i];
        // A method without an ID of its own takes its place in the script, counted from 1. With
        // "-" and then 5, the first goes to index 0 and the second to index 4.
        const std::size_t at = static_cast<std::size_t>(m.id ? m.id : static_cast<DISPID>(i + 1));
        // Gaps between IDs are filled with nameless entries that have no handler. The table only
        // grows, so a low ID after a high one keeps what is already there.
        if (entries.size() < at) entries.resize(at, DispatchEntry{"", {}, VT_EMPTY, nullptr});
        // The handler holds its own copy of the method but just a pointer to the peer, which must
        // therefore outlive the table.
        entries[at - 1] =
            DispatchEntry{m.name, m.args, m.result,
                          [peer, m](DispatchTarget*, const VARIANT* args, VARIANT* result) {
                              return Answer(peer, m, args, result);
                          }};
    }
    return DispatchMap(std::move(entries));
}

// Registers each class so that a client's request can start this same program with this script. It
// uses the factories, so StartOle must have created them first.
void FakePeerScript::OleState::RegisterServer(FakePeerScript* peer) {
    char module[MAX_PATH + 1] = {};
    GetModuleFileName(nullptr, module, sizeof module);
    const std::string script = AnsiToUtf8(peer->scriptFile_);
    // The quotes keep a script path with spaces in one argument.
    const std::string command = std::string(module) + " \"" + script + "\" /Automation";
    for (const auto& c : classes) {
        c->factory->UpdateRegistry();
        const std::string key = "CLSID\\" + StringFromCLSID(c->clsid) + "\\LocalServer";
        RegSetValue(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, command.c_str(), 0);
    }
}

// Carries out the client lines one after the other in a single message. A failure is recorded with
// its code and the next line still runs.
void FakePeerScript::OleState::RunActions(FakePeerScript* peer) {
    for (const auto& w : actions) {
        if (w[0] == "ole-create") {
            CLSID clsid;
            IDispatch* d = nullptr;
            HRESULT hr = ClassOf(w[2], &clsid);
            if (SUCCEEDED(hr)) hr = OleCreateDispatch(clsid, &d);
            if (SUCCEEDED(hr)) {
                // The old object of that name is released only once the new one exists, so a
                // failed creation leaves the old one usable.
                if (objects.count(w[1])) objects[w[1]]->Release();
                objects[w[1]] = d;
                peer->Record("created " + w[2]);
            } else {
                peer->Record("create-failed " + w[2] + " " + Code(hr));
            }
        } else if (w[0] == "ole-call") {
            auto it = objects.find(w[1]);
            // An unknown object name is treated as a failed call, and "failed METHOD 0x80004003"
            // is recorded. The error also keeps the end iterator from being used below.
            HRESULT hr = it == objects.end() ? E_POINTER : S_OK;
            DISPID id = DISPID_UNKNOWN;
            // "#5" calls DISPID 5 directly, without asking the object for a name.
            if (SUCCEEDED(hr) && w[2][0] == '#') {
                long n = 0;
                Number(w[2].substr(1), &n);
                id = static_cast<DISPID>(n);
            } else if (SUCCEEDED(hr)) {
                LPCOLESTR names[] = {w[2].c_str()};
                hr = it->second->GetIDsOfNames(names, 1, &id);
            }
            std::vector<VARIANT> args;  // last to first
            // Walks the type and value pairs from the end, since Invoke wants the last argument
            // first. With two pairs w has 7 words: i = 7 takes words 5 and 6, i = 5 takes words 3
            // and 4, and i = 3 ends the loop.
            for (std::size_t i = w.size(); i >= 5; i -= 2) {
                VARIANT v = Text(w[i - 1]);
                VARTYPE vt = VT_BSTR;
                if (w[i - 2] == "window") {
                    // The handle of the desktop's top-level window of that title, as a short.
                    VariantClear(&v);
                    // The type is set after the clear, which has freed the text that v held until
                    // then.
                    v.vt = VT_I2;
                    v.iVal =
                        static_cast<SHORT>(WordFromHwnd(FindWindow(nullptr, w[i - 1].c_str())));
                } else {
                    // The word was checked when the script was read. The text is then converted in
                    // place to the type asked for.
                    TypeOf(w[i - 2], &vt, false);
                    VariantChangeType(&v, &v, 0, vt);
                }
                args.push_back(v);
            }
            VARIANT result;
            VariantInit(&result);
            if (SUCCEEDED(hr)) {
                DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
                hr = it->second->Invoke(id, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
            }
            peer->Record(SUCCEEDED(hr) ? "answer " + w[2] + " " + Show(result)
                                       : "failed " + w[2] + " " + Code(hr));
            VariantClear(&result);
            // These variants own their strings, and they are freed whether or not the call took
            // place.
            for (auto& v : args) VariantClear(&v);
        } else if (w[0] == "ole-release") {
            auto it = objects.find(w[1]);
            if (it != objects.end()) {
                it->second->Release();
                objects.erase(it);
            }
            // Recorded even if no object of that name was held.
            peer->Record("released " + w[1]);
        } else if (w[0] == "ole-wait-message") {
            // One more "message NAME" event than were waited for before, within 10 s.
            const std::string event = "message " + w[1] + " ";
            // Counts the recorded events that begin with the prefix. The space at its end keeps a
            // wait for "message A" from being met by "message AB".
            auto seen = [&] {
                return static_cast<int>(
                    std::count_if(peer->Events().begin(), peer->Events().end(),
                                  [&](const std::string& e) { return e.rfind(event, 0) == 0; }));
            };
            // Waits for the same name add up: the first wants one event in the whole record, the
            // second two. A message that came before its wait counts, and the wait then ends at
            // once.
            const int wanted = ++waited[w[1]];
            // The signed difference of the tick counts stays right when the 32-bit counter wraps
            // during the wait. When the time is up, the next action runs as usual.
            const DWORD end = GetTickCount() + 10000;
            while (seen() < wanted && static_cast<LONG>(GetTickCount() - end) < 0) {
                // GetMessage blocks, so a 10 ms timer wakes it to look at the record and the clock
                // again. Dispatching here also lets the awaited message reach the peer's windows,
                // as this loop runs inside the handling of another message.
                UINT timer = SetTimer(nullptr, 0, 10, nullptr);
                MSG m;
                GetMessage(&m, nullptr, 0, 0);
                DispatchMessage(&m);
                KillTimer(nullptr, timer);
            }
        } else if (w[0] == "ole-exit") {
            ::_exit(0);  // holding everything: its servers see the connection end
        }
    }
}

// Defined here because OleState is complete only in this file, and deleting it needs the full
// type.
void FakePeerScript::OleStateDeleter::operator()(OleState* state) const {
    delete state;
}

// Reads one script line into the state, which the first such line creates. On false, *why holds
// the reason. Word counts and types are checked here so that the code that runs later can rely on
// them.
bool FakePeerScript::ApplyOle(const std::vector<std::string>& w, std::string* why) {
    if (!ole_) ole_.reset(new OleState);
    const std::string& cmd = w[0];
    // The bounds count the command word too, so need(3, 3) means two words after the command.
    auto need = [&](std::size_t least, std::size_t most) {
        if (w.size() >= least && w.size() <= most) return true;
        *why = cmd + " takes " + std::to_string(least - 1) + " words" +
               (most > least ? " or more" : "");
        return false;
    };
    if (cmd == "ole-class") {
        if (!need(3, 3)) return false;
        auto c = std::make_unique<OleState::Class>();
        c->progID = w[1];
        if (!IsValidProgID(w[1].c_str()) || FAILED(CLSIDFromString(w[2].c_str(), &c->clsid))) {
            *why = "ole-class PROGID {CLSID}";
            return false;
        }
        // Later ole-method lines add to the class pushed last.
        ole_->classes.push_back(std::move(c));
    } else if (cmd == "ole-method") {
        if (!need(6, 8)) return false;
        if (ole_->classes.empty()) {
            *why = "ole-method needs an ole-class before it";
            return false;
        }
        OleState::Method m;
        m.name = w[1];
        long id = 0;
        // "-" leaves the ID at 0, which Build replaces by the method's position. An explicit ID
        // must lie between 1 and 9999, which also bounds the size of the table.
        bool ok = w[2] == "-" || (Number(w[2], &id) && id > 0 && id < 10000);
        m.id = static_cast<DISPID>(id);
        if (w[3] != "-") {
            std::size_t at = 0;
            // Splits at commas. For "short,long" the words start at 0 and 6, and at = 11 ends the
            // loop. The <= makes a trailing comma yield an empty last word, which TypeOf rejects.
            while (ok && at <= w[3].size()) {
                std::size_t comma = w[3].find(',', at);
                if (comma == std::string::npos) comma = w[3].size();
                VARTYPE vt;
                ok = TypeOf(w[3].substr(at, comma - at), &vt, false);
                m.args.push_back(vt);
                at = comma + 1;
            }
        }
        ok = ok && TypeOf(w[4], &m.result, true);
        const std::string& answer = w[5];
        if (ok && answer == "-" && w.size() == 6) {
            m.answer = OleState::Method::Answer::None;
            // A method that returns something must say what, so "-" goes with void alone.
            ok = m.result == VT_EMPTY;
        } else if (ok && answer == "value" && w.size() == 7) {
            m.answer = OleState::Method::Answer::Value;
            m.value = w[6];
        } else if (ok && answer == "arg" && w.size() == 7) {
            m.answer = OleState::Method::Answer::Arg;
            // The number points into the method's own argument list, counted from 1.
            ok = Number(w[6], &m.arg) && m.arg >= 1 &&
                 static_cast<std::size_t>(m.arg) <= m.args.size();
        } else if (ok && answer == "callback" && w.size() == 8) {
            m.answer = OleState::Method::Answer::Callback;
            m.value = w[6];
            m.method = w[7];
        } else {
            ok = false;
        }
        if (!ok) {
            *why = "ole-method NAME ID ARGS RESULT ANSWER";
            return false;
        }
        ole_->classes.back()->methods.push_back(m);
    } else if (cmd == "ole-register-server") {
        if (!need(1, 1)) return false;
        ole_->registerServer = true;
    } else if (cmd == "ole-register-delay") {
        if (!need(2, 2)) return false;
        if (!Number(w[1], &ole_->registerDelay) || ole_->registerDelay < 0) {
            *why = "ole-register-delay MS";
            return false;
        }
    } else if (cmd == "ole-create" || cmd == "ole-call" || cmd == "ole-release" ||
               cmd == "ole-wait-message" || cmd == "ole-exit") {
        const bool ok = cmd == "ole-create"                                 ? need(3, 3)
                        : cmd == "ole-call"                                 ? need(3, 1000)
                        : cmd == "ole-release" || cmd == "ole-wait-message" ? need(2, 2)
                                                                            : need(1, 1);
        if (!ok) return false;
        if (cmd == "ole-call") {
            VARTYPE vt;
            // Types stand at words 3, 5, 7 and so on, each followed by its value. A type without a
            // value is refused, which keeps the backward walk in RunActions in step.
            for (std::size_t i = 3; i < w.size(); i += 2) {
                if (i + 1 >= w.size() || (w[i] != "window" && !TypeOf(w[i], &vt, false))) {
                    *why = "ole-call NAME METHOD|#ID [TYPE VALUE]...";
                    return false;
                }
            }
        }
        ole_->actions.push_back(w);
    } else {
        *why = "unknown command";
        return false;
    }
    return true;
}

namespace {

// Procedure of the hidden window: it starts the client actions and, after a delay, registers the
// classes.
LRESULT ActionProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    FakePeerScript* peer = FakePeerScript::Current();
    if (peer && msg == kRunActions) {
        peer->RunOleActions();
        return 0;
    }
    if (peer && msg == WM_TIMER && wParam == kRegisterTimer) {
        // A window timer repeats until it is killed, and the classes are to be registered once.
        KillTimer(hwnd, kRegisterTimer);
        COleObjectFactory::RegisterAll();
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

void FakePeerScript::RunOleActions() {
    if (ole_) ole_->RunActions(this);
}

// Brings the automation up in a fixed order: the tables, the factories that use them, the registry
// entries, the hidden window, then the registration of the classes and the posted actions. Without
// ole lines in the script it does nothing.
void FakePeerScript::StartOle() {
    if (!ole_) return;
    // The registered command names the script file, so without one the request is recorded as
    // failed and dropped, while the rest still starts.
    if (ole_->registerServer && scriptFile_.empty()) {
        Record("failed ole-register-server: the peer program registers itself");
        ole_->registerServer = false;
    }
    if (!AfxOleInit()) {
        Record("failed AfxOleInit");
        return;
    }
    // Set as soon as AfxOleInit has succeeded, so that StopOle pairs it with AfxOleTerm.
    ole_->started = true;
    for (auto& c : ole_->classes) {
        c->map = OleState::Build(this, *c);
        const OleState::Class* cls = c.get();
        c->factory = std::make_unique<COleObjectFactory>(
            c->clsid, [cls] { return new OleState::Object(cls); }, FALSE, c->progID.c_str());
    }
    if (ole_->registerServer) ole_->RegisterServer(this);
    WNDCLASS wc{};
    // The window class outlasts one script, so a later start in the same process finds it
    // registered.
    if (!GetClassInfo(nullptr, kActionClass, &wc)) {
        wc = WNDCLASS{};
        wc.lpfnWndProc = ActionProc;
        wc.lpszClassName = kActionClass;
        RegisterClass(&wc);
    }
    ole_->window =
        CreateWindow(kActionClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    // With a delay, clients cannot reach the classes until the timer fires. The actions below do
    // not wait for it.
    if (ole_->registerDelay > 0)
        SetTimer(ole_->window, kRegisterTimer, static_cast<UINT>(ole_->registerDelay), nullptr);
    else
        COleObjectFactory::RegisterAll();
    if (!ole_->actions.empty()) PostMessage(ole_->window, kRunActions, 0, 0);
}

// Undoes StartOle: the held objects and the factories go before AfxOleTerm ends OLE. Clearing the
// flag makes a second call do nothing.
void FakePeerScript::StopOle() {
    if (!ole_ || !ole_->started) return;
    for (auto& [name, d] : ole_->objects) d->Release();
    ole_->objects.clear();
    // The window may already have been destroyed by then, hence the check. Its timers go with it.
    if (ole_->window && IsWindow(ole_->window)) DestroyWindow(ole_->window);
    for (auto& c : ole_->classes) c->factory.reset();
    AfxOleTerm();
    ole_->started = false;
}

}  // namespace qvtest
