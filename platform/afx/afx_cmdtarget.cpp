// Message-map lookup, CCmdTarget's own-map routing and the counted wait cursor.
#include "platform/afx/afx_cmdtarget.h"

#include "platform/user/cursor.h"

namespace {

// One count for the whole program, shared by every CCmdTarget and CWaitCursor, so nested or mixed
// waits add up.
int g_waitCount = 0;

bool InRange(const MessageEntry& e, UINT id) {
    return id >= e.first && id <= e.last;
}

bool CommandMatches(const MessageEntry& e, UINT id, int code) {
    if (!InRange(e, id)) return false;
    switch (e.kind) {
        case MessageEntry::Kind::Command:
        case MessageEntry::Kind::CommandEx:
            return code == CN_COMMAND;
        case MessageEntry::Kind::Update:
            return code == CN_UPDATE_COMMAND_UI;
        case MessageEntry::Kind::Notify:
            // The sign test comes first because the cast would turn a negative code into a huge
            // UINT: -1 would equal an entry code of 0xFFFFFFFF.
            return code >= 0 && static_cast<UINT>(code) == e.code;
        // Window-message entries sit in the same table with first and last 0, so id 0 passes the
        // range test and must be refused here.
        default:
            return false;
    }
}

void ShowWaitCursor() {
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
}

void BeginWait() {
    ++g_waitCount;
    ShowWaitCursor();
}

void EndWait() {
    // An unmatched end stays at 0, so the next begin still counts from 1.
    if (g_waitCount > 0) --g_waitCount;
    // After two begins, the first end leaves 1 and keeps the wait cursor; the second brings back
    // the arrow.
    SetCursor(LoadCursor(nullptr, g_waitCount ? IDC_WAIT : IDC_ARROW));
}

}  // namespace

const MessageEntry* MessageMap::FindMessage(UINT message) const {
    for (const MessageMap* m = this; m; m = m->base_) {
        for (const MessageEntry& e : m->entries_) {
            if (e.kind == MessageEntry::Kind::Message && e.message == message) return &e;
            // A variable still at 0 is skipped; otherwise message 0 would match it.
            if (e.kind == MessageEntry::Kind::Registered && *e.registered != 0 &&
                *e.registered == message)
                return &e;
        }
    }
    return nullptr;
}

// The search runs from the derived map to its bases, in table order, and the first match hides
// later ones.
const MessageEntry* MessageMap::FindCommand(UINT id, int code) const {
    for (const MessageMap* m = this; m; m = m->base_) {
        for (const MessageEntry& e : m->entries_) {
            if (CommandMatches(e, id, code)) return &e;
        }
    }
    return nullptr;
}

const MessageMap& CCmdTarget::GetMessageMap() const {
    static const MessageMap map({});
    return map;
}

BOOL CCmdTarget::DispatchCommand(const MessageEntry& entry, UINT id, void* extra) {
    MessageArgs args;
    args.id = id;
    args.ui = entry.kind == MessageEntry::Kind::Update ? static_cast<CCmdUI*>(extra) : nullptr;
    // An extended handler's FALSE ends this target's part of the route: the first entry found is
    // the only one of this target that is asked.
    return entry.call(this, args) != 0;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
    const MessageEntry* e = GetMessageMap().FindCommand(id, code);
    if (!e) return FALSE;
    // A query runs nothing, so it answers TRUE even for an extended handler that would return
    // FALSE when called.
    if (handlerInfo) {
        handlerInfo->pTarget = this;
        handlerInfo->entry = e;
        return TRUE;
    }
    return DispatchCommand(*e, id, extra);
}

void CCmdTarget::BeginWaitCursor() {
    BeginWait();
}

void CCmdTarget::EndWaitCursor() {
    EndWait();
}

void CCmdTarget::RestoreWaitCursor() {
    if (g_waitCount > 0) ShowWaitCursor();
}

int AfxGetWaitCursorCount() {
    return g_waitCount;
}

CWaitCursor::CWaitCursor() {
    BeginWait();
}

CWaitCursor::~CWaitCursor() {
    EndWait();
}

void CWaitCursor::Restore() {
    if (g_waitCount > 0) ShowWaitCursor();
}
