// The fake peer's script and its DDE behaviour (see fake_peer.h): its DDE services run either
// through the management library or, with raw-dde, through a listening window that answers
// WM_DDE_INITIATE with one conversation window per client. Its windows' own behaviour is
// fake_peer_windows.cpp's.
#include "platform/testing/fake_peer.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/core/codepage.h"
#include "platform/dde/ddeml.h"

namespace qvtest {
namespace {

// Plays the other program in a DDE or window-message test, as a script tells it to. Start reads
// the whole script through SplitScriptLine and Apply into member lists, then makes the windows and
// DDE servers and runs the client and installer lines. Window procedures and the DDE callback have
// no object of their own, so they reach the script through g_current, ask it for answers and
// report what they saw with Record. The raw and the library server share those answers and write
// the same wording, so a test can expect the same record from both.
constexpr char kListenerClass[] = "QvFakePeerDde";
constexpr char kRawConversationClass[] = "QvFakePeerDdeConversation";

// The script started last. Start sets it before any window exists and the destructor clears it;
// the procedures treat null as nothing to play.
FakePeerScript* g_current = nullptr;
bool g_dyingAllowed = false;  // in the qv_fake_peer program only
// Window words of the open raw conversations. RawConversationProc plays DDE only for windows
// listed here, so a window must be entered before its client hears of it.
std::set<WORD> g_rawConversations;

std::string AtomText(ATOM a) {
    char name[kMaxAtomName + 1] = {};
    return GlobalGetAtomName(a, name, sizeof name) ? name : "";
}

std::string Hsz(DWORD inst, HSZ h) {
    char name[kMaxAtomName + 1] = {};
    DdeQueryString(inst, h, name, sizeof name, CP_WINANSI);
    return name;
}

// Text up to the first NUL.
std::string Text(const BYTE* p, DWORD n) {
    // The size may be that of a memory block, larger than the text in it, so the text is cut at
    // its NUL.
    std::string s(reinterpret_cast<const char*>(p), n);
    return s.substr(0, s.find('\0'));
}

bool AnswerRegistered(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* reply) {
    return g_current && g_current->AnswerMessage(nullptr, msg, wParam, lParam, reply);
}

// --- Raw server --------------------------------------------------------------------------------

LRESULT RawConversationProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT reply = 0;
    if (AnswerRegistered(msg, wParam, lParam, &reply)) return reply;
    // WM_DDE_INITIATE belongs to the listener; a conversation window handles only the DDE messages
    // after it.
    if (!g_current || !g_rawConversations.count(WordFromHwnd(hwnd)) || msg <= WM_DDE_INITIATE ||
        msg > WM_DDE_LAST)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    const HWND client = HwndFromWord(wParam);
    // Decides who frees memory blocks: a client in another process has its own copy, so the one on
    // this side must be freed here.
    const bool remote = !IsWindowOfThisProcess(client);
    const WORD lo = LOWORD(lParam), hi = HIWORD(lParam);
    const WPARAM self = WordFromHwnd(hwnd);
    switch (msg) {
        case WM_DDE_EXECUTE: {
            HGLOBAL commands = HandleFromWord<HGLOBAL>(hi);
            const auto* p = static_cast<const BYTE*>(GlobalLock(commands));
            std::string text = p ? Text(p, GlobalSize(commands)) : "";
            GlobalUnlock(commands);
            g_current->Record("execute " + QuoteForRecord(text));
            // Silent posts nothing, which leaves the client to run into its timeout. Ack and Nack
            // both send the command handle back in the high word, by which the client knows the
            // block it may free.
            auto answer = g_current->ExecuteAnswer(text);
            if (answer == FakePeerScript::Answer::Die) std::_Exit(0);  // recorded, unanswered
            if (answer != FakePeerScript::Answer::Silent)
                PostMessage(client, WM_DDE_ACK, self,
                            MAKELPARAM(answer == FakePeerScript::Answer::Ack ? DDE_FACK : 0, hi));
            if (remote) GlobalFree(commands);  // our copy; the sender frees its own
            break;
        }
        case WM_DDE_REQUEST: {
            const std::string item = AtomText(hi);
            g_current->Record("request " + item);
            const std::string* text = g_current->RequestAnswer(item);
            HGLOBAL block = nullptr;
            if (text) {
                block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT,
                                    kDdeDataHeader + static_cast<DWORD>(text->size()) + 1);
                auto* d = static_cast<BYTE*>(GlobalLock(block));
                // The block starts with a little-endian flag word and a format word. Both flags
                // lie in the high byte of the first, so they go to d[1]; GMEM_ZEROINIT has cleared
                // the bytes not set here.
                d[1] = HIBYTE(DDE_FRELEASE | DDE_FREQUESTED);
                d[2] = CF_TEXT;
                std::memcpy(d + kDdeDataHeader, text->c_str(), text->size() + 1);
                GlobalUnlock(block);
            }
            if (block &&
                PostMessage(client, WM_DDE_DATA, self, MAKELPARAM(WordFromHandle(block), hi))) {
                // A client in this process gets this very block and frees it because DDE_FRELEASE
                // is set, so it must not be freed here as well.
                if (remote) GlobalFree(block);
            } else {
                if (block) GlobalFree(block);
                // Reached when the script has no answer for the item or the data could not be
                // posted. The item atom travels on with the refusal; if that cannot be posted
                // either, nobody else will delete the atom, so it is deleted here.
                if (!PostMessage(client, WM_DDE_ACK, self, MAKELPARAM(0, hi))) GlobalDeleteAtom(hi);
            }
            break;
        }
        case WM_DDE_POKE: {
            HGLOBAL block = HandleFromWord<HGLOBAL>(lo);
            const auto* p = static_cast<const BYTE*>(GlobalLock(block));
            DWORD size = GlobalSize(block);
            std::string text =
                p && size > kDdeDataHeader ? Text(p + kDdeDataHeader, size - kDdeDataHeader) : "";
            GlobalUnlock(block);
            g_current->Record("poke " + AtomText(hi) + " " + QuoteForRecord(text));
            GlobalFree(block);  // released on a positive acknowledgement
            if (!PostMessage(client, WM_DDE_ACK, self, MAKELPARAM(DDE_FACK, hi)))
                GlobalDeleteAtom(hi);
            break;
        }
        case WM_DDE_TERMINATE:
            g_current->Record("disconnect");
            PostMessage(client, WM_DDE_TERMINATE, self, 0);
            // Taken off the list before the window goes, so that a later window with the same word
            // is not mistaken for a conversation.
            g_rawConversations.erase(WordFromHwnd(hwnd));
            DestroyWindow(hwnd);
            break;
        default:
            // The remaining messages, advise requests among them, get no answer; only the block
            // and atom that came with them are released.
            if (msg == WM_DDE_DATA || msg == WM_DDE_ADVISE) {
                if (remote) GlobalFree(HandleFromWord<HGLOBAL>(lo));
            }
            if (hi) GlobalDeleteAtom(hi);
            break;
    }
    return 0;
}

LRESULT ListenerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT reply = 0;
    if (AnswerRegistered(msg, wParam, lParam, &reply)) return reply;
    if (msg != WM_DDE_INITIATE || !g_current) return DefWindowProc(hwnd, msg, wParam, lParam);
    const std::string service = AtomText(LOWORD(lParam)), topic = AtomText(HIWORD(lParam));
    // An empty service matches every service, while the topic must match by name. There is no stop
    // at the first match: a client that names no service gets one conversation window for each
    // entry with that topic.
    for (const auto& t : g_current->Topics()) {
        if ((!service.empty() && !AnsiEqualNoCase(service, t.service)) ||
            !AnsiEqualNoCase(topic, t.topic))
            continue;
        HWND conv = CreateWindow(kRawConversationClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                 nullptr, nullptr);
        if (!conv) return 0;
        g_rawConversations.insert(WordFromHwnd(conv));
        g_current->Record("connect " + t.service + " " + t.topic);
        // Sent, not posted, because the client collects the answers while its own WM_DDE_INITIATE
        // is still being sent. The atoms are new ones for the client; those in lParam stay the
        // sender's.
        SendMessage(HwndFromWord(wParam), WM_DDE_ACK, WordFromHwnd(conv),
                    MAKELPARAM(GlobalAddAtom(t.service.c_str()), GlobalAddAtom(t.topic.c_str())));
    }
    return 0;
}

// --- Management-library server -----------------------------------------------------------------

DWORD g_inst = 0;

HDDEDATA PeerCallback(UINT type, UINT fmt, HCONV, HSZ hsz1, HSZ hsz2, HDDEDATA data, DWORD, DWORD) {
    if (!g_current) return nullptr;
    switch (type) {
        case XTYP_CONNECT:
            // For a connection hsz1 is the topic and hsz2 the service, hence the swapped order.
            // The result is a plain yes or no carried in a handle type.
            return HandleFromWord<HDDEDATA>(
                g_current->Serves(Hsz(g_inst, hsz2), Hsz(g_inst, hsz1)) != nullptr);
        case XTYP_CONNECT_CONFIRM:
            if (const auto* t = g_current->Serves(Hsz(g_inst, hsz2), Hsz(g_inst, hsz1)))
                g_current->Record("connect " + t->service + " " + t->topic);
            return nullptr;
        case XTYP_DISCONNECT:
            g_current->Record("disconnect");
            return nullptr;
        case XTYP_EXECUTE: {
            DWORD n = 0;
            const BYTE* p = DdeAccessData(data, &n);
            std::string text = p ? Text(p, n) : "";
            DdeUnaccessData(data);
            g_current->Record("execute " + QuoteForRecord(text));
            // There are only two answers here, since Start refuses silent and die without raw-dde.
            return HandleFromWord<HDDEDATA>(
                g_current->ExecuteAnswer(text) == FakePeerScript::Answer::Ack ? DDE_FACK
                                                                              : DDE_FNOTPROCESSED);
        }
        case XTYP_REQUEST: {
            const std::string item = Hsz(g_inst, hsz2);
            g_current->Record("request " + item);
            const std::string* text = g_current->RequestAnswer(item);
            // The request is already recorded at this point, so a refused one shows up in the
            // record too.
            if (!text || fmt != CF_TEXT) return nullptr;
            return DdeCreateDataHandle(g_inst, text->c_str(), static_cast<DWORD>(text->size()) + 1,
                                       0, hsz2, CF_TEXT, 0);
        }
        case XTYP_POKE: {
            DWORD n = 0;
            const BYTE* p = DdeAccessData(data, &n);
            std::string text = p ? Text(p, n) : "";
            DdeUnaccessData(data);
            g_current->Record("poke " + Hsz(g_inst, hsz2) + " " + QuoteForRecord(text));
            return HandleFromWord<HDDEDATA>(DDE_FACK);
        }
    }
    return nullptr;
}

void RegisterOnce(const char* name, WNDPROC proc) {
    WNDCLASS wc{};
    // Classes outlive the script that registered them, and several window lines may name one
    // class; a class already there is kept with the procedure it has.
    if (GetClassInfo(nullptr, name, &wc)) return;
    wc = WNDCLASS{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    RegisterClass(&wc);
}

}  // namespace

// A quote opens a quoted word only at the start of a word: a"b c" gives the two words a"b and c".
// An empty pair of quotes gives an empty word. False means a quote was never closed; words then
// holds what came before it.
bool SplitScriptLine(const std::string& line, std::vector<std::string>* words) {
    words->clear();
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        std::string w;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // \n and \r become line breaks, and any other byte after a backslash stands for
                // itself, which is how a quote or a backslash gets into a word.
                if (c == '\\' && i < line.size()) {
                    c = line[i++];
                    if (c == 'n') c = '\n';
                    if (c == 'r') c = '\r';
                }
                w += c;
            }
            if (!closed) return false;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                w += line[i++];
        }
        words->push_back(w);
    }
    return true;
}

// The reverse of SplitScriptLine's quoting, so recorded text can be pasted into a script. Line
// breaks are written as \n and \r to keep one event on one line: say "hi" is recorded as "say
// \"hi\"".
std::string QuoteForRecord(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            out += c == '\n' ? "\\n" : "\\r";
            continue;
        }
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

FakePeerScript::FakePeerScript() = default;

FakePeerScript::~FakePeerScript() {
    StopOle();
    if (clientInst_) DdeUninitialize(clientInst_);
    if (ddeInst_) DdeUninitialize(ddeInst_);
    if (g_inst == ddeInst_) g_inst = 0;
    // Walks a copy, because RawConversationProc may erase from the set while windows are being
    // destroyed. Conversations are left alone when another script has become current.
    for (WORD h : std::set<WORD>(g_rawConversations)) {
        if (g_current == this && IsWindow(HwndFromWord(h))) DestroyWindow(HwndFromWord(h));
    }
    if (g_current == this) g_rawConversations.clear();
    for (HWND w : owned_) {
        if (IsWindow(w)) DestroyWindow(w);
    }
    // Cleared last: destroying windows still calls the window procedures, and they look at
    // g_current.
    if (g_current == this) g_current = nullptr;
}

FakePeerScript* FakePeerScript::Current() {
    return g_current;
}

void FakePeerScript::AllowDying() {
    // Has to be set before Start, as Apply checks it while reading the script.
    g_dyingAllowed = true;
}

bool FakePeerScript::DyingAllowed() {
    return g_dyingAllowed;
}

bool FakePeerScript::Start(const std::string& script, std::string* error) {
    std::istringstream in(script);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::vector<std::string> words;
        std::string why;
        if (!SplitScriptLine(line, &words))
            why = "unterminated quote";
        else if (words.empty() || words[0][0] == '#')
            continue;
        else
            Apply(words, &why);
        if (!why.empty()) {
            if (error) *error = "line " + std::to_string(number) + ": " + why + ": " + line;
            return false;
        }
    }
    // Checked after the last line, because raw-dde may stand below the answers that need it.
    if (!raw_) {
        for (const auto& [cmd, answer] : executes_) {
            if (answer == Answer::Silent || answer == Answer::Die) {
                if (error) *error = "silent and die answers need raw-dde";
                return false;
            }
        }
    }
    g_current = this;
    StartOle();
    RegisterOnce(kListenerClass, ListenerProc);
    RegisterOnce(kRawConversationClass, RawConversationProc);
    for (const auto& [cls, title] : windows_) {
        RegisterOnce(cls.c_str(), WindowProc());
        HWND w = CreateWindow(cls.c_str(), title.c_str(), WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200,
                              100, nullptr, nullptr, nullptr, nullptr);
        if (w) owned_.push_back(w);
    }
    if (!topics_.empty()) {
        if (raw_) {
            DeclareDdeMessagePayloads();
            HWND w = CreateWindow(kListenerClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  nullptr, nullptr);
            if (w) owned_.push_back(w);
        } else {
            StartDdeml();
        }
    }
    // The script's own actions come last, when its windows and services are up, so a client line
    // may connect to a service of the same script.
    StartProfileWrites();
    RunClient();
    RunInstallerLines();
    return true;
}

// Plays the client lines in script order over one conversation at a time. A failed step is
// recorded and the next line still runs; without a conversation, execute and request lines are
// recorded as failures.
void FakePeerScript::RunClient() {
    if (clientLines_.empty()) return;
    if (DdeInitialize(
            &clientInst_,
            [](UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, DWORD, DWORD) -> HDDEDATA { return nullptr; },
            APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) {
        Record("client-connect failed");
        return;
    }
    auto conv = [this] { return static_cast<HCONV>(clientConv_); };
    for (const auto& w : clientLines_) {
        if (w[0] == "dde-connect") {
            HSZ s = DdeCreateStringHandle(clientInst_, w[1].c_str(), CP_WINANSI);
            HSZ t = DdeCreateStringHandle(clientInst_, w[2].c_str(), CP_WINANSI);
            // A new connection replaces the old one, which is ended first so that it does not stay
            // open with nothing pointing to it.
            if (conv()) DdeDisconnect(conv());
            clientConv_ = DdeConnect(clientInst_, s, t, nullptr);
            DdeFreeStringHandle(clientInst_, s);
            DdeFreeStringHandle(clientInst_, t);
            Record("client-connect " + w[1] + " " + w[2] + (conv() ? " ok" : " failed"));
        } else if (w[0] == "dde-execute") {
            std::string data = w[1];
            DWORD status = 0;
            HDDEDATA done = conv()
                                ? DdeClientTransaction(reinterpret_cast<LPBYTE>(data.data()),
                                                       static_cast<DWORD>(data.size() + 1), conv(),
                                                       nullptr, 0, XTYP_EXECUTE, 10000, &status)
                                : nullptr;
            Record("client-execute " + QuoteForRecord(w[1]) + (done ? " ack" : " nack"));
        } else if (w[0] == "dde-request") {
            HSZ item = DdeCreateStringHandle(clientInst_, w[1].c_str(), CP_WINANSI);
            HDDEDATA data = conv() ? DdeClientTransaction(nullptr, 0, conv(), item, CF_TEXT,
                                                          XTYP_REQUEST, 10000, nullptr)
                                   : nullptr;
            DdeFreeStringHandle(clientInst_, item);
            if (data) {
                DWORD n = 0;
                const BYTE* p = DdeAccessData(data, &n);
                std::string text = p ? Text(p, n) : "";
                DdeUnaccessData(data);
                // The data handle of a finished request belongs to the client, which has to free
                // it; the text was copied out before.
                DdeFreeDataHandle(data);
                Record("client-request " + w[1] + " " + QuoteForRecord(text));
            } else {
                Record("client-request " + w[1] + " failed");
            }
        } else if (w[0] == "dde-disconnect") {
            if (conv()) DdeDisconnect(conv());
            clientConv_ = nullptr;
            Record("client-disconnect");
        }
    }
}

void FakePeerScript::StartDdeml() {
    if (DdeInitialize(&ddeInst_, PeerCallback, APPCLASS_STANDARD, 0) != DMLERR_NO_ERROR) return;
    g_inst = ddeInst_;
    std::set<std::string> done;
    for (const auto& t : topics_) {
        // Several topics may share a service, but its name is registered once, compared without
        // case: Demo and DEMO count as one. The topic is checked later, in PeerCallback.
        if (!done.insert(AnsiUpperString(t.service)).second) continue;
        HSZ s = DdeCreateStringHandle(ddeInst_, t.service.c_str(), CP_WINANSI);
        DdeNameService(ddeInst_, s, nullptr, DNS_REGISTER);
        DdeFreeStringHandle(ddeInst_, s);
    }
}

bool FakePeerScript::Apply(const std::vector<std::string>& w, std::string* why) {
    const std::string& cmd = w[0];
    // n counts the command word too, so the message names one less: "window A" gives "window takes
    // 2 words". A miss fills *why, from which the last line takes the result; *why must therefore
    // be empty on entry.
    auto need = [&](std::size_t n) {
        if (w.size() == n) return true;
        *why = cmd + " takes " + std::to_string(n - 1) + " words";
        return false;
    };
    if (cmd == "record") {
        if (need(2)) recordFile_ = w[1];
    } else if (cmd == "window") {
        if (need(3)) windows_.emplace_back(w[1], w[2]);
    } else if (cmd == "dde-service") {
        if (need(3)) topics_.push_back(Topic{w[1], w[2]});
    } else if (cmd == "raw-dde") {
        if (need(1)) raw_ = true;
    } else if (cmd == "dde-answer-request") {
        // Keyed in upper case to be found without case. A second line for the same item replaces
        // the first, unlike execute answers, where the first match wins.
        if (need(3)) requests_[AnsiUpperString(w[1])] = w[2];
    } else if (cmd == "dde-answer-execute") {
        if (!need(3)) return false;
        if (w[2] == "ack")
            executes_.emplace_back(w[1], Answer::Ack);
        else if (w[2] == "nack")
            executes_.emplace_back(w[1], Answer::Nack);
        else if (w[2] == "silent")
            executes_.emplace_back(w[1], Answer::Silent);
        else if (w[2] == "die" && g_dyingAllowed)
            executes_.emplace_back(w[1], Answer::Die);
        else if (w[2] == "die")
            *why = "die answers end the process: only the qv_fake_peer program gives them";
        else
            *why = "the answer is ack, nack, silent or die";
    } else if (cmd == "dde-connect") {
        if (need(3)) clientLines_.push_back(w);
    } else if (cmd == "dde-execute" || cmd == "dde-request") {
        if (need(2)) clientLines_.push_back(w);
    } else if (cmd == "dde-disconnect") {
        if (need(1)) clientLines_.push_back(w);
    } else if (cmd == "register-message" || cmd == "record-messages" ||
               cmd == "write-profile-then-end") {
        return ApplyWindows(w, why);
    } else if (cmd == "record-directory" || cmd == "exit") {
        if (need(1)) installerLines_.push_back(w);
    } else if (cmd == "write-file") {
        if (need(3)) installerLines_.push_back(w);
    } else if (cmd == "send-buffer" || cmd == "post") {
        if (!need(4)) return false;
        char* end = nullptr;
        const long n = std::strtol(w[3].c_str(), &end, 10);
        // *end is not NUL when something follows the number, so "12x" is refused, as are an empty
        // word and negative numbers.
        if (*end || w[3].empty() || n < 0 || (cmd == "send-buffer" && (n < 1 || n > 4096)))
            *why =
                cmd == "post" ? "post \"Title\" NAME WPARAM" : "send-buffer \"Title\" NAME 1..4096";
        else
            installerLines_.push_back(w);
    } else if (cmd.rfind("ole-", 0) == 0) {
        return ApplyOle(w, why);
    } else {
        *why = "unknown command";
    }
    return why->empty();
}

void FakePeerScript::Record(const std::string& event) {
    events_.push_back(event);
    if (recordFile_.empty()) return;
    // Opened for each event and closed on return, so the line has left the stream's buffer before
    // a die answer calls std::_Exit, which flushes nothing.
    std::ofstream out(recordFile_, std::ios::app);
    out << event << '\n';
}

// The entry returned carries the script's spelling, and the record uses that one whatever case the
// client wrote. Null when no entry fits both names.
const FakePeerScript::Topic* FakePeerScript::Serves(const std::string& service,
                                                    const std::string& topic) const {
    for (const auto& t : topics_) {
        if (AnsiEqualNoCase(t.service, service) && AnsiEqualNoCase(t.topic, topic)) return &t;
    }
    return nullptr;
}

FakePeerScript::Answer FakePeerScript::ExecuteAnswer(const std::string& command) const {
    // An exact match, case included, goes before "*" wherever the two stand in the script; a
    // command with neither is refused.
    for (const auto& [cmd, answer] : executes_) {
        if (cmd == command) return answer;
    }
    for (const auto& [cmd, answer] : executes_) {
        if (cmd == "*") return answer;
    }
    return Answer::Nack;
}

const std::string* FakePeerScript::RequestAnswer(const std::string& item) const {
    // Upper-cased the same way as the key stored by Apply. The pointer leads into requests_, so it
    // is for immediate use, not for keeping.
    auto it = requests_.find(AnsiUpperString(item));
    return it == requests_.end() ? nullptr : &it->second;
}

}  // namespace qvtest
