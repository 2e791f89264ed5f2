// The fake peer's own windows (see fake_peer.h): the procedure of the script's windows, which
// records what they receive when asked, and answers the registered messages the script names
// (a reply, a veto that empties the text of an in-out block, a posted timer, a call back to
// another window); and the profile writes after which the peer program ends.
#include <cstdlib>

#include "platform/kernel/profile.h"
#include "platform/testing/fake_peer.h"

namespace qvtest {
namespace {

constexpr char kProfileClass[] = "QvFakePeerProfile";
// Timer 100 + i belongs to the write at index i: 102 is the third.
constexpr UINT kFirstProfileTimer = 100;

// Looks in the table first, then among registered messages, and falls back to the number in hex.
std::string MessageName(UINT msg) {
    static const std::pair<UINT, const char*> names[] = {
        {WM_CREATE, "WM_CREATE"},
        {WM_DESTROY, "WM_DESTROY"},
        {WM_MOVE, "WM_MOVE"},
        {WM_SIZE, "WM_SIZE"},
        {WM_ACTIVATE, "WM_ACTIVATE"},
        {WM_SETFOCUS, "WM_SETFOCUS"},
        {WM_KILLFOCUS, "WM_KILLFOCUS"},
        {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
        {WM_ACTIVATEAPP, "WM_ACTIVATEAPP"},
        {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"},
        {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
        {WM_NCACTIVATE, "WM_NCACTIVATE"},
        {WM_TIMER, "WM_TIMER"},
        {WM_CLOSE, "WM_CLOSE"},
        {WM_PAINT, "WM_PAINT"},
    };
    for (const auto& [value, name] : names)
        if (value == msg) return name;
    // RegisterWindowMessage gives numbers from 0xC000 up, which are global atoms, so the atom's
    // name is the name the message was registered under.
    if (msg >= 0xC000) {
        char name[kMaxAtomName + 1] = {};
        if (GlobalGetAtomName(static_cast<ATOM>(msg), name, sizeof name)) return name;
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%04X", msg);
    return hex;
}

std::string TitleOf(HWND hwnd) {
    char title[256] = {};
    if (hwnd) GetWindowText(hwnd, title, sizeof title);
    return title;
}

bool g_recording = false;  // the title asked for a record is not recorded itself

// A message that a script rule answers is recorded by AnswerMessage as "message" and does not get
// a "received" line as well.
LRESULT ScriptWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    FakePeerScript* script = FakePeerScript::Current();
    LRESULT reply = 0;
    if (script && script->AnswerMessage(hwnd, msg, wParam, lParam, &reply)) return reply;
    if (script && script->RecordsMessages() && !g_recording) {
        // Asking for the title sends this window a message of its own, which comes back into this
        // procedure. The flag keeps that from being recorded and from asking for the title again
        // without end.
        g_recording = true;
        const std::string title = TitleOf(hwnd);
        g_recording = false;
        script->Record("received " + QuoteForRecord(title) + " " + MessageName(msg) + " " +
                       std::to_string(wParam) + " " + std::to_string(lParam));
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The profile writes, each on its timer; the program ends after the last.
struct PendingWrite {
    bool done;
    std::string file, section, key, value;
};
// Kept outside the window because the procedure is given only the timer's number, from which it
// finds the write.
std::vector<PendingWrite> g_pendingWrites;

LRESULT ProfileProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_TIMER || wParam < kFirstProfileTimer)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    KillTimer(hwnd, wParam);
    const std::size_t i = wParam - kFirstProfileTimer;
    // A timer message already queued when its timer was killed can still arrive, and done keeps
    // the write from being made twice.
    if (i < g_pendingWrites.size() && !g_pendingWrites[i].done) {
        PendingWrite& w = g_pendingWrites[i];
        WritePrivateProfileString(w.section.c_str(), w.key.c_str(), w.value.c_str(),
                                  w.file.c_str());
        if (FakePeerScript* script = FakePeerScript::Current())
            script->Record("wrote-profile " + w.key);
        w.done = true;
    }
    // Writes may finish in any order, according to their delays, so the whole list is checked
    // before the program is told to end.
    for (const PendingWrite& w : g_pendingWrites)
        if (!w.done) return 0;
    PostQuitMessage(0);
    return 0;
}

}  // namespace

WNDPROC FakePeerScript::WindowProc() {
    return ScriptWindowProc;
}

// Reads one script line. The result is whether *why is still empty, so the caller must pass it in
// empty.
bool FakePeerScript::ApplyWindows(const std::vector<std::string>& w, std::string* why) {
    const std::string& cmd = w[0];
    if (cmd == "record-messages") {
        if (w.size() != 1) *why = "record-messages takes no words";
        recordMessages_ = true;
        return why->empty();
    }
    if (cmd == "write-profile-then-end") {
        char* end = nullptr;
        // With a wrong number of words end stays null. The size is tested first below, so *end is
        // not read then.
        const long ms = w.size() == 6 ? std::strtol(w[1].c_str(), &end, 10) : -1;
        if (w.size() != 6 || *end || ms < 0)
            *why = "write-profile-then-end MS FILE SECTION KEY VALUE";
        else if (!DyingAllowed())
            *why = "write-profile-then-end ends the process: only the qv_fake_peer program does";
        else
            profileWrites_.push_back(ProfileWrite{static_cast<DWORD>(ms), w[2], w[3], w[4], w[5]});
        return why->empty();
    }
    // register-message NAME ...
    const UINT msg = w.size() >= 3 ? RegisterWindowMessage(w[1].c_str()) : 0;
    MessageRule rule;
    rule.name = w.size() >= 2 ? w[1] : "";
    const std::string kind = w.size() >= 3 ? w[2] : "";
    char* end = nullptr;
    // With "text" the lParam is recorded as the string it points to, without it as a number.
    if (kind == "reply" && (w.size() == 4 || (w.size() == 5 && w[4] == "text"))) {
        // The whole word must be a decimal number, so "5x" and an empty word are refused.
        rule.reply = static_cast<LRESULT>(std::strtol(w[3].c_str(), &end, 10));
        if (*end || w[3].empty()) *why = "register-message NAME reply N [text]";
        rule.text = w.size() == 5;
    } else if (kind == "veto" && w.size() == 3) {
        rule.kind = MessageRule::Kind::Veto;
        // A veto empties the sender's text, so the lParam has to be a pointer.
        rule.text = true;
    } else if (kind == "post-timer" && w.size() == 4) {
        rule.kind = MessageRule::Kind::PostTimer;
        rule.timer = static_cast<UINT>(std::strtoul(w[3].c_str(), &end, 10));
        if (*end || w[3].empty()) *why = "register-message NAME post-timer ID";
    } else if (kind == "call-back" && w.size() == 5) {
        rule.kind = MessageRule::Kind::CallBack;
        rule.title = w[3];
        rule.callBack = w[4];
    } else {
        *why =
            "register-message NAME reply N [text] | veto | post-timer ID | call-back TITLE NAME2";
    }
    if (why->empty() && !msg) *why = "the message cannot be registered";
    // A rule is stored only if the line had no error. A second line for the same message replaces
    // the first.
    if (why->empty()) messages_[msg] = rule;
    return why->empty();
}

// Returns false for a message without a rule, which then takes the ordinary path in
// ScriptWindowProc. Otherwise it records the message, acts on the rule and sets *reply, which is 0
// unless the rule gives another answer.
bool FakePeerScript::AnswerMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                   LRESULT* reply) {
    auto it = messages_.find(msg);
    // Registered messages start at 0xC000, so ordinary window messages are left alone.
    if (msg < 0xC000 || it == messages_.end()) return false;
    const MessageRule& rule = it->second;
    // The lParam is turned into a pointer only where the rule says it holds text. A null one is
    // recorded as an empty string.
    char* text = rule.text ? LParamToPtr<char>(lParam) : nullptr;
    // Recorded before the rule acts, so a vetoed text appears as it arrived and a call back's own
    // events come later.
    Record("message " + rule.name + " " + std::to_string(wParam) + " " +
           (rule.text ? QuoteForRecord(text ? text : "") : std::to_string(lParam)));
    *reply = 0;
    switch (rule.kind) {
        case MessageRule::Kind::Reply:
            *reply = rule.reply;
            break;
        case MessageRule::Kind::Veto:
            // Ending the string at its first character lets the sender find an empty text in its
            // block when the send returns.
            if (text) text[0] = 0;
            break;
        case MessageRule::Kind::PostTimer:
            // Posted, so the window handles the timer message after this reply has been given.
            if (hwnd) PostMessage(hwnd, WM_TIMER, rule.timer, 0);
            break;
        case MessageRule::Kind::CallBack: {
            // The other window gets the same wParam and lParam, and its answer becomes this one's.
            // The sender is kept waiting until that window has replied; without such a window the
            // reply is 0 and "none" is recorded.
            const HWND target = FindWindow(nullptr, rule.title.c_str());
            *reply = target ? SendMessage(target, RegisterWindowMessage(rule.callBack.c_str()),
                                          wParam, lParam)
                            : 0;
            Record("called-back " + QuoteForRecord(rule.title) + " " + rule.callBack + " " +
                   (target ? std::to_string(*reply) : "none"));
            break;
        }
    }
    return true;
}

// Sets one timer per write on a hidden window, whose procedure makes the writes and ends the
// program after the last.
void FakePeerScript::StartProfileWrites() {
    if (profileWrites_.empty()) return;
    WNDCLASS wc{};
    if (!GetClassInfo(nullptr, kProfileClass, &wc)) {
        wc = WNDCLASS{};
        wc.lpfnWndProc = ProfileProc;
        wc.lpszClassName = kProfileClass;
        RegisterClass(&wc);
    }
    HWND timers =
        CreateWindow(kProfileClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (!timers) return;
    owned_.push_back(timers);
    // The list is shared by the whole process, so what an earlier start left in it is dropped.
    g_pendingWrites.clear();
    for (const ProfileWrite& p : profileWrites_) {
        // Taken before the push, so the first write gets timer 100 with index 0, as ProfileProc
        // expects.
        const UINT id = static_cast<UINT>(kFirstProfileTimer + g_pendingWrites.size());
        g_pendingWrites.push_back({false, p.file, p.section, p.key, p.value});
        // A delay of 0 becomes 1 ms, and the write still happens from the message loop.
        SetTimer(timers, id, p.afterMs ? p.afterMs : 1, nullptr);
    }
}

}  // namespace qvtest
