// Objects across processes: the server side that makes and calls this process's objects for
// clients of other processes, the proxies through which this process calls objects of others,
// and the start of a class's LocalServer. Requests arrive through the bus's object channel and
// are queued as posted messages are (PostQueuedCall), so they run when the program's loop takes
// a message, nested in its modal loops, and while this process waits for a reply of its own.
// Each client's objects are kept by its connection: one reference per object, all released when
// the connection closes. A proxy holds one reference on its object and releases it with its own
// last Release; once its connection is gone it answers RPC_E_DISCONNECTED.
#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "platform/bus/bus.h"
#include "platform/bus/object_channel.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/launch.h"
#include "platform/ole/factory.h"
#include "platform/ole/object_wire.h"
#include "platform/ole/ole_init.h"
#include "platform/ole/ole_internal.h"
#include "platform/user/window.h"

namespace {

using namespace ole_wire;

// The program's own outgoing calls give up after this long (scaled in tests); calls into it have
// no limit.
constexpr DWORD kCallTimeoutMs = 150000;
// How long a client waits for a server it started to serve the class.
constexpr DWORD kStartTimeoutMs = 30000;

// --- The server side -----------------------------------------------------------------------------

// The process whose call runs now; calls nest in the modal loops a method runs.
DWORD g_caller = 0;

// Request and ClientGone change the maps and leave the rest to queued calls; Serve runs from
// there. An object is named by its client's number and an id within that client. Code that calls
// out to an object must expect both maps to have changed by the time it returns.
class Server final : public bus::ObjectServer {
public:
    void Request(std::uint32_t client, std::uint32_t seq, const std::string& body) override {
        clients_[client];  // known from its first request on
        // The checks run with the queued call, not now: a client that went in the meantime is no
        // longer in clients_, and after Uninstall nothing is served, so such requests are dropped
        // without a reply.
        PostQueuedCall([this, client, seq, body] {
            if (installed_ && clients_.count(client)) Serve(client, seq, body);
        });
    }
    void ClientGone(std::uint32_t client) override {
        auto it = clients_.find(client);
        if (it == clients_.end()) return;
        // Releasing runs the objects' code: it is queued like the client's requests were.
        gone_[client] = std::move(it->second.objects);
        // Once the record is erased, requests of this client still waiting in the queue find no
        // client and do nothing.
        clients_.erase(it);
        PostQueuedCall([this, client] {
            auto g = gone_.find(client);
            // Nothing is left here when Uninstall came first and released the objects itself.
            if (g == gone_.end()) return;
            // Taken out of gone_ before the releases, because an object's code may come back into
            // this class while they run.
            auto objects = std::move(g->second);
            gone_.erase(g);
            ReleaseAll(objects);
        });
    }
    void Install() { installed_ = true; }
    // Releases everything clients hold here, at once (the end of automation in this process).
    void Uninstall() {
        // Cleared first, so that a request whose turn comes during the releases below is not
        // served. The maps are moved into locals for a similar reason: a last Release runs object
        // code that may reach them again.
        installed_ = false;
        auto clients = std::move(clients_);
        auto gone = std::move(gone_);
        clients_.clear();
        gone_.clear();
        for (auto& [client, c] : clients) ReleaseAll(c.objects);
        for (auto& [client, objects] : gone) ReleaseAll(objects);
    }

private:
    // Each pointer in objects owns one reference, given up by a kRelease request, by the call
    // ClientGone queues or by Uninstall. Ids start at 1 for each client, so two clients can both
    // hold an object 1.
    struct Client {
        std::map<std::uint32_t, IDispatch*> objects;
        std::uint32_t next = 1;
    };

    static void ReleaseAll(std::map<std::uint32_t, IDispatch*>& objects) {
        for (auto& [id, d] : objects) d->Release();
        objects.clear();
    }

    // The pointer comes back without a reference of its own. Names and Invoke add one before
    // calling the object, as the map's reference may go during the call.
    IDispatch* Find(std::uint32_t client, std::uint32_t object) {
        auto c = clients_.find(client);
        if (c == clients_.end()) return nullptr;
        auto o = c->second.objects.find(object);
        return o == c->second.objects.end() ? nullptr : o->second;
    }

    void Reply(std::uint32_t client, std::uint32_t seq, const Writer& w) {
        // A sequence number of 0 marks a message whose sender expects no answer.
        if (seq) bus::ReplyToObjectClient(client, seq, w.Out());
    }
    // Sends the status alone. The proxy tells such a reply from a full answer by its ending right
    // after the status.
    void Fail(std::uint32_t client, std::uint32_t seq, HRESULT hr) {
        Writer w;
        w.U32(static_cast<std::uint32_t>(hr));
        Reply(client, seq, w);
    }

    void Serve(std::uint32_t client, std::uint32_t seq, const std::string& body) {
        Reader r(body);
        switch (r.U8()) {
            case kCreate:
                return Create(client, seq, r);
            case kNames:
                return Names(client, seq, r);
            case kInvoke:
                return Invoke(client, seq, r);
            case kRelease: {
                const std::uint32_t object = r.U32();
                if (!r.Done()) return Fail(client, seq, E_INVALIDARG);
                auto c = clients_.find(client);
                if (c == clients_.end()) return;
                auto o = c->second.objects.find(object);
                if (o == c->second.objects.end()) return;
                // The entry is erased before the Release, which may run code that changes the map
                // and makes the iterator invalid. An id the client does not hold is ignored above.
                IDispatch* d = o->second;
                c->second.objects.erase(o);
                d->Release();
                return;
            }
            default:
                return Fail(client, seq, E_INVALIDARG);
        }
    }

    void Create(std::uint32_t client, std::uint32_t seq, Reader& r) {
        const CLSID clsid = ReadClsid(r);
        if (!r.Done()) return Fail(client, seq, E_INVALIDARG);
        COleObjectFactory* factory = COleObjectFactory::FindRegistered(clsid);
        if (!factory) return Fail(client, seq, REGDB_E_CLASSNOTREG);
        IDispatch* d = nullptr;
        HRESULT hr = factory->CreateInstance(&d);
        if (FAILED(hr)) return Fail(client, seq, hr);
        // Looked up after CreateInstance, not before: making the object may run a loop in which
        // ClientGone erases the record. Without a sequence number the new id could not be told to
        // anyone, so the object is dropped then too.
        auto c = clients_.find(client);
        if (c == clients_.end() || !seq) {
            d->Release();  // the client went while the object was made
            return;
        }
        // The reference CreateInstance gave passes to the map here; it stands for the one the
        // client's proxy holds.
        const std::uint32_t id = c->second.next++;
        c->second.objects[id] = d;
        Writer w;
        w.U32(S_OK);
        w.U32(id);
        Reply(client, seq, w);
    }

    void Names(std::uint32_t client, std::uint32_t seq, Reader& r) {
        const std::uint32_t object = r.U32();
        const std::uint16_t count = r.U16();
        std::vector<std::string> names;
        // Stopping at the first failed read keeps a large count with a short body from filling the
        // list with empty names.
        for (std::uint16_t i = 0; i < count && !r.Failed(); ++i) names.push_back(r.Str());
        if (!r.Done() || count == 0) return Fail(client, seq, E_INVALIDARG);
        IDispatch* d = Find(client, object);
        if (!d) return Fail(client, seq, RPC_E_DISCONNECTED);
        // These point into the strings of names, which must not change until the call below is
        // over.
        std::vector<LPCOLESTR> pointers;
        for (const auto& n : names) pointers.push_back(n.c_str());
        // Names the object leaves untouched go back as DISPID_UNKNOWN. The ids are sent on failure
        // as well, so the client can see which names were found.
        std::vector<DISPID> ids(count, DISPID_UNKNOWN);
        d->AddRef();
        HRESULT hr = d->GetIDsOfNames(pointers.data(), count, ids.data());
        d->Release();
        Writer w;
        w.U32(static_cast<std::uint32_t>(hr));
        w.U16(count);
        for (DISPID id : ids) w.U32(static_cast<std::uint32_t>(id));
        Reply(client, seq, w);
    }

    void Invoke(std::uint32_t client, std::uint32_t seq, Reader& r) {
        const std::uint32_t object = r.U32();
        const DISPID id = static_cast<DISPID>(r.U32());
        const WORD flags = r.U16();
        const std::uint16_t count = r.U16();
        Variants args;
        // The arguments arrive in the order of rgvarg, as the proxy wrote them, so an argument
        // index the object reports means the same on both sides.
        for (std::uint16_t i = 0; i < count && !r.Failed(); ++i) {
            VARIANT v = ReadVariant(r);
            if (!r.Failed()) args.Add(v);
        }
        const std::uint16_t namedCount = r.U16();
        std::vector<DISPID> named;
        for (std::uint16_t i = 0; i < namedCount && !r.Failed(); ++i)
            named.push_back(static_cast<DISPID>(r.U32()));
        const bool wantResult = r.U8() != 0;
        if (!r.Done()) return Fail(client, seq, E_INVALIDARG);
        IDispatch* d = Find(client, object);
        if (!d) return Fail(client, seq, RPC_E_DISCONNECTED);
        DISPPARAMS params{args.Data(), named.empty() ? nullptr : named.data(),
                          static_cast<UINT>(args.Size()), namedCount};
        VARIANT result;
        VariantInit(&result);
        EXCEPINFO exception{};
        UINT argError = 0;
        // Held for the call: the client may go (and its references with it) while the method
        // runs a modal loop.
        d->AddRef();
        // Saved and put back because calls nest: if a method called by process 40 runs a modal
        // loop that serves process 50, the value goes from 40 to 50 and back to 40, and to 0 when
        // the outermost call ends.
        const DWORD outerCaller = g_caller;
        g_caller = bus::ObjectClientProcess(client);
        HRESULT hr =
            d->Invoke(id, flags, &params, wantResult ? &result : nullptr, &exception, &argError);
        g_caller = outerCaller;
        d->Release();
        Writer w;
        w.U32(static_cast<std::uint32_t>(hr));
        // Written even when the client wanted no result; it is then still the empty variant, which
        // keeps the layout of the reply the same.
        WriteVariant(w, result);
        w.U32(argError);
        w.U8(exception.bstrDescription ? 1 : 0);
        // The length is taken from the BSTR, so a description with embedded zeros is sent whole.
        if (exception.bstrDescription)
            w.Str(exception.bstrDescription, SysStringLen(exception.bstrDescription));
        FreeExcepInfo(&exception);
        VariantClear(&result);
        Reply(client, seq, w);
    }

    std::map<std::uint32_t, Client> clients_;
    std::map<std::uint32_t, std::map<std::uint32_t, IDispatch*>> gone_;  // awaiting release
    bool installed_ = false;
};

Server g_server;

}  // namespace

DWORD AfxOleCallingProcess() {
    return g_caller;
}

namespace {

// --- The client side -----------------------------------------------------------------------------

class Proxy;
// Proxies enter in their constructor and leave in their last Release. The pointers hold no
// reference; the set exists so that StopTransport can reach the proxies still in use.
std::set<Proxy*> g_proxies;
std::map<DWORD, std::uint32_t> g_connections;  // object connections, by server process

// For a status other than Replied. Apart from a timeout, a failure counts as a lost connection.
HRESULT StatusCode(bus::ObjectStatus status) {
    return status == bus::ObjectStatus::TimedOut ? RPC_E_TIMEOUT : RPC_E_DISCONNECTED;
}

class Proxy final : public IDispatch {
public:
    // Starts with one reference, the caller's, and stands for the one reference the server keeps
    // under this id.
    Proxy(std::uint32_t connection, std::uint32_t object)
        : connection_(connection), object_(object) {
        g_proxies.insert(this);
    }

    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        if (references_ == 0) return 0;
        if (--references_ > 0) return references_;
        // With the connection gone there is nothing to send: the server releases a client's
        // objects itself when the client goes. Otherwise the release is a notification, so the
        // caller does not wait for the object's code to run.
        if (bus::ObjectConnected(connection_)) {
            Writer w;
            w.U8(kRelease);
            w.U32(object_);
            bus::ObjectNotify(connection_, w.Out());
        }
        g_proxies.erase(this);
        delete this;
        return 0;
    }
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetIDsOfNames(const LPCOLESTR* names, UINT count, DISPID* ids) override {
        if (!names || !ids || count == 0) return E_INVALIDARG;
        // Set before anything can fail, so the caller finds no stale ids after a transport error.
        for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
        Writer w;
        w.U8(kNames);
        w.U32(object_);
        w.U16(count);
        for (UINT i = 0; i < count; ++i) w.Str(names[i] ? names[i] : "");
        std::string reply;
        HRESULT hr = Ask(w, &reply);
        // Ask empties the reply when the transport fails, so this returns its error; a failure of
        // the object itself comes inside the reply and is read below.
        if (FAILED(hr) && reply.empty()) return hr;
        Reader r(reply);
        hr = static_cast<HRESULT>(r.U32());
        if (r.Done()) return hr;  // a failure without ids
        if (r.U16() != count) return E_UNEXPECTED;
        for (UINT i = 0; i < count; ++i) ids[i] = static_cast<DISPID>(r.U32());
        return r.Done() ? hr : E_UNEXPECTED;
    }
    HRESULT Invoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                   UINT* argError) override {
        if (result) VariantInit(result);
        const UINT count = params ? params->cArgs : 0;
        const UINT named = params ? params->cNamedArgs : 0;
        // Null params are accepted as a call without arguments, since both counts are then 0.
        if ((count && !params->rgvarg) || (named && !params->rgdispidNamedArgs))
            return E_INVALIDARG;
        Writer w;
        w.U8(kInvoke);
        w.U32(object_);
        w.U32(static_cast<std::uint32_t>(id));
        w.U16(flags);
        w.U16(count);
        for (UINT i = 0; i < count; ++i) {
            const VARTYPE vt = params->rgvarg[i].vt;
            // The wire carries these four types. The whole vt is compared, so VT_BYREF | VT_I4 is
            // refused as well, before anything is sent and with the argument's index in argError.
            if (vt != VT_EMPTY && vt != VT_I2 && vt != VT_I4 && vt != VT_BSTR) {
                if (argError) *argError = i;
                return DISP_E_BADVARTYPE;
            }
            WriteVariant(w, params->rgvarg[i]);
        }
        w.U16(named);
        for (UINT i = 0; i < named; ++i)
            w.U32(static_cast<std::uint32_t>(params->rgdispidNamedArgs[i]));
        w.U8(result ? 1 : 0);
        std::string reply;
        HRESULT hr = Ask(w, &reply);
        if (FAILED(hr) && reply.empty()) return hr;
        Reader r(reply);
        hr = static_cast<HRESULT>(r.U32());
        if (r.Done()) return hr;  // a failure before the call
        VARIANT answer = ReadVariant(r);
        const UINT error = r.U32();
        std::string description;
        const bool described = r.U8() != 0;
        if (described) description = r.Str();
        // The reply is read to its end before anything reaches the caller, so a malformed one
        // leaves the result empty and the outputs untouched.
        if (!r.Done()) {
            VariantClear(&answer);
            return E_UNEXPECTED;
        }
        // The variant is handed over as it is, so a string in it now belongs to the caller and
        // must not be cleared here.
        if (result)
            *result = answer;
        else
            VariantClear(&answer);
        // The index is passed on just for the errors that concern an argument; otherwise the
        // caller's value stays as it was.
        if (argError &&
            (hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW || hr == DISP_E_BADVARTYPE))
            *argError = error;
        // The wire carries no more of the exception than its description, hence the fixed scode.
        // The string allocated here is the caller's to free.
        if (exception && hr == DISP_E_EXCEPTION) {
            *exception = EXCEPINFO{};
            exception->scode = E_FAIL;
            if (described)
                exception->bstrDescription = SysAllocStringLen(
                    description.data(),
                    static_cast<UINT>(std::min<std::size_t>(description.size(), 0xFFFF)));
        }
        return hr;
    }

    // Called by StopTransport. The proxy lives on until its holders release it, but Ask refuses
    // from now on.
    void Disconnect() { connection_ = 0; }

private:
    // Sends the request; the reply's bytes, or the failure of the transport (with no reply).
    HRESULT Ask(const Writer& w, std::string* reply) {
        reply->clear();
        if (!connection_ || !bus::ObjectConnected(connection_)) return RPC_E_DISCONNECTED;
        bus::ObjectStatus status =
            bus::ObjectRequest(connection_, w.Out(), ScaleRemoteTimeout(kCallTimeoutMs), reply);
        if (status != bus::ObjectStatus::Replied) {
            reply->clear();
            return StatusCode(status);
        }
        return S_OK;
    }

    std::uint32_t connection_;
    std::uint32_t object_;
    ULONG references_ = 1;
};

std::uint32_t ConnectionTo(DWORD process) {
    auto it = g_connections.find(process);
    // One connection per server process is shared by the proxies made over it. A dead one is
    // replaced here; proxies made over the old one keep its number and stay disconnected.
    if (it != g_connections.end() && bus::ObjectConnected(it->second)) return it->second;
    const std::uint32_t c = bus::ObjectConnect(process);
    if (c) g_connections[process] = c;
    return c;
}

// Whether a process runs; one that ended but waits to be reaped by another does not.
bool ProcessAlive(DWORD pid) {
    // Signal 0 sends nothing and just tests for the process; EPERM means that it exists but
    // belongs to another user.
    if (!pid || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    // The state letter follows the program's name, which stands in parentheses and may itself hold
    // spaces or parentheses, hence the search from the end. In "812 (my app) Z 1" the letter two
    // places after the last parenthesis is Z, a zombie.
    const std::size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'Z';
}

}  // namespace

namespace ole_internal {

bool OnDesktop() {
    return !bus::DesktopDirectory().empty();
}

bool StartTransport() {
    // Installed before the bus knows the server, so that a request arriving at once is not dropped
    // by the installed_ check.
    g_server.Install();
    if (bus::SetObjectServer(&g_server)) return true;
    bus::SetObjectServer(nullptr);
    g_server.Uninstall();
    return false;
}

void StopTransport() {
    g_server.Uninstall();
    bus::SetObjectServer(nullptr);
    // Disconnect does not change the set, so the loop is sound; the proxies themselves are left to
    // those who hold references.
    for (Proxy* p : g_proxies) p->Disconnect();
    for (auto& [process, connection] : g_connections) bus::ObjectDisconnect(connection);
    g_connections.clear();
    bus::PublishClasses({});
}

void RegisteredClassesChanged() {
    if (!Initialized() || !OnDesktop()) return;
    // The full list is published each time, not the change, so a revoked factory disappears by
    // being absent.
    std::vector<std::string> classes;
    for (COleObjectFactory* f : COleObjectFactory::All()) {
        if (f->IsRegistered()) classes.push_back(StringFromCLSID(f->GetClassID()));
    }
    bus::PublishClasses(classes);
}

DWORD RunningServer(REFCLSID clsid) {
    return OnDesktop() ? bus::ClassServer(StringFromCLSID(clsid)) : 0;
}

HRESULT CreateRemote(DWORD process, REFCLSID clsid, IDispatch** dispatch) {
    *dispatch = nullptr;
    const std::uint32_t connection = ConnectionTo(process);
    if (!connection) return RPC_E_DISCONNECTED;
    Writer w;
    w.U8(kCreate);
    WriteClsid(w, clsid);
    std::string reply;
    bus::ObjectStatus status =
        bus::ObjectRequest(connection, w.Out(), ScaleRemoteTimeout(kCallTimeoutMs), &reply);
    if (status != bus::ObjectStatus::Replied) return StatusCode(status);
    Reader r(reply);
    const HRESULT hr = static_cast<HRESULT>(r.U32());
    if (FAILED(hr)) return r.Done() ? hr : E_UNEXPECTED;
    const std::uint32_t object = r.U32();
    if (!r.Done()) return E_UNEXPECTED;
    *dispatch = new Proxy(connection, object);
    return S_OK;
}

DWORD StartLocalServer(REFCLSID clsid, const std::string& command) {
    using Steady = std::chrono::steady_clock;
    const std::string cls = StringFromCLSID(clsid);
    // One deadline covers both waiting for another process's start and waiting for a server
    // started here. The steady clock keeps it independent of changes to the system time.
    const auto deadline =
        Steady::now() + std::chrono::milliseconds(ScaleRemoteTimeout(kStartTimeoutMs));
    DWORD child = 0;
    bool claimed = false, waited = false;
    DWORD server = 0;
    for (;;) {
        // The table is read before the deadline is tested, so a class that appeared during the
        // last wait is still found.
        server = bus::ClassServer(cls);
        if (server || Steady::now() >= deadline) break;
        if (!claimed) {
            // Tried again on each round while another process holds the claim. Getting it after
            // such a wait means that the other start is over, which the next branch settles with a
            // last look at the table.
            if (!bus::ClaimClassStart(cls)) {
                waited = true;  // another process's start is under way
            } else if (waited) {
                // That start has ended without serving the class: it is not tried again.
                bus::ReleaseClassStart(cls);
                return bus::ClassServer(cls);
            } else {
                claimed = true;
                std::vector<std::string> words = launch::SplitCommandLine(command.c_str());
                if (words.empty()) break;
                const std::string program = words.front();
                words.erase(words.begin());
                // Results below 32 are failures, as with WinExec; the loop ends with server still
                // 0 and the claim is given back below.
                if (launch::Start(program, words, nullptr, &child) < 32) break;
            }
        }
        if (claimed && !ProcessAlive(child)) {  // it ended, perhaps just after serving the class
            server = bus::ClassServer(cls);
            break;
        }
        // The pause goes through the bus rather than a plain sleep, so this process can still
        // answer others while it waits.
        bus::ServeFor(10);
    }
    // Reached by success, failure and timeout alike, so the next process can claim the class. A
    // server still starting at the deadline is left running.
    if (claimed) bus::ReleaseClassStart(cls);
    return server;
}

}  // namespace ole_internal
