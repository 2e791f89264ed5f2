// Message maps and command targets. A message map is a typed table of entries, looked up through
// the class chain (each map names its base's). An entry handles a window message, a registered
// message (whose number is read from a variable when the message arrives), a command, a range of
// commands (the handler gets the id), an "extended" command or range (the handler answers whether
// it handled the command), the update of a command's user-interface item, or a control
// notification. CCmdTarget is the base of everything that receives commands (windows, documents,
// templates, the application): OnCmdMsg offers a command to its own map, and the classes that
// route further (frames, views, dialogs) override it to pass the command on. It is also the base
// of the automation objects: from DispatchTarget (platform/ole/dispatch) it has EnableAutomation,
// GetIDispatch, GetDispatchMap and OnFinalRelease, which deletes the object when the last
// reference to its IDispatch goes.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/afx/afx_ids.h"
#include "platform/afx/afx_object.h"
#include "platform/core/wintypes.h"
#include "platform/ole/dispatch/dispatch_map.h"

class CCmdTarget;
class CCmdUI;

// What a handler is called with: the command id (commands, ranges, updates, notifications), the
// message's parameters, and the item to update.
struct MessageArgs {
    UINT id = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    CCmdUI* ui = nullptr;
};

struct MessageEntry {
    enum class Kind { Message, Registered, Command, CommandEx, Update, Notify } kind;
    UINT message = 0;                  // Message
    const UINT* registered = nullptr;  // Registered: the variable holding the number
    UINT first = 0, last = 0;          // Command, CommandEx, Update, Notify (first == last)
    UINT code = 0;                     // Notify
    std::function<LRESULT(CCmdTarget*, const MessageArgs&)> call;
};

class MessageMap {
public:
    MessageMap(std::initializer_list<MessageEntry> entries) : base_(nullptr), entries_(entries) {}
    MessageMap(const MessageMap& base, std::initializer_list<MessageEntry> entries)
        : base_(&base), entries_(entries) {}
    // The entry for a window message, this class's first, then its bases'.
    const MessageEntry* FindMessage(UINT message) const;
    // The entry for a command id with a code of OnCmdMsg (CN_COMMAND, CN_UPDATE_COMMAND_UI or a
    // control's notification code).
    const MessageEntry* FindCommand(UINT id, int code) const;

private:
    const MessageMap* base_;
    std::vector<MessageEntry> entries_;
};

template <typename T>
MessageEntry OnMessage(UINT message, LRESULT (T::*fn)(WPARAM, LPARAM)) {
    return {MessageEntry::Kind::Message,
            message,
            nullptr,
            0,
            0,
            0,
            [fn](CCmdTarget* t, const MessageArgs& a) {
                return (static_cast<T*>(t)->*fn)(a.wParam, a.lParam);
            }};
}
template <typename T>
MessageEntry OnMessage(UINT message, void (T::*fn)()) {
    return {MessageEntry::Kind::Message,
            message,
            nullptr,
            0,
            0,
            0,
            [fn](CCmdTarget* t, const MessageArgs&) -> LRESULT {
                (static_cast<T*>(t)->*fn)();
                return 0;
            }};
}
// A message registered at run time: the number is read from the variable as each message arrives
// (0 matches nothing).
template <typename T>
MessageEntry OnRegisteredMessage(const UINT& message, LRESULT (T::*fn)(WPARAM, LPARAM)) {
    return {MessageEntry::Kind::Registered,
            0,
            &message,
            0,
            0,
            0,
            [fn](CCmdTarget* t, const MessageArgs& a) {
                return (static_cast<T*>(t)->*fn)(a.wParam, a.lParam);
            }};
}
template <typename T>
MessageEntry OnCommand(UINT id, void (T::*fn)()) {
    return {MessageEntry::Kind::Command,
            0,
            nullptr,
            id,
            id,
            0,
            [fn](CCmdTarget* t, const MessageArgs&) -> LRESULT {
                (static_cast<T*>(t)->*fn)();
                return TRUE;
            }};
}
template <typename T>
MessageEntry OnCommandRange(UINT first, UINT last, void (T::*fn)(UINT)) {
    return {MessageEntry::Kind::Command,
            0,
            nullptr,
            first,
            last,
            0,
            [fn](CCmdTarget* t, const MessageArgs& a) -> LRESULT {
                (static_cast<T*>(t)->*fn)(a.id);
                return TRUE;
            }};
}
// FALSE from the handler: this target did not handle the command, and it goes on to the next
// target of the route (never to a base class's entry of this target).
template <typename T>
MessageEntry OnCommandEx(UINT first, UINT last, BOOL (T::*fn)(UINT)) {
    return {MessageEntry::Kind::CommandEx,
            0,
            nullptr,
            first,
            last,
            0,
            [fn](CCmdTarget* t, const MessageArgs& a) -> LRESULT {
                return (static_cast<T*>(t)->*fn)(a.id);
            }};
}
template <typename T>
MessageEntry OnCommandEx(UINT id, BOOL (T::*fn)(UINT)) {
    return OnCommandEx(id, id, fn);
}
template <typename T>
MessageEntry OnUpdateCommand(UINT first, UINT last, void (T::*fn)(CCmdUI*)) {
    return {MessageEntry::Kind::Update,
            0,
            nullptr,
            first,
            last,
            0,
            [fn](CCmdTarget* t, const MessageArgs& a) -> LRESULT {
                (static_cast<T*>(t)->*fn)(a.ui);
                return TRUE;
            }};
}
template <typename T>
MessageEntry OnUpdateCommand(UINT id, void (T::*fn)(CCmdUI*)) {
    return OnUpdateCommand(id, id, fn);
}
// A control's notification (WM_COMMAND from control id with this code). A notification of code
// 0 (BN_CLICKED) is also a command of that id, as in the framework.
template <typename T>
MessageEntry OnNotify(UINT id, UINT code, void (T::*fn)()) {
    return {MessageEntry::Kind::Notify,
            0,
            nullptr,
            id,
            id,
            code,
            [fn](CCmdTarget* t, const MessageArgs&) -> LRESULT {
                (static_cast<T*>(t)->*fn)();
                return TRUE;
            }};
}

// Filled by OnCmdMsg when it is only asked whether a handler exists.
struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget = nullptr;
    const MessageEntry* entry = nullptr;
};

class CCmdTarget : public CObject, public DispatchTarget {
public:
    CCmdTarget() = default;
    ~CCmdTarget() override = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    // Offers command id to this target: code CN_COMMAND runs its command handler,
    // CN_UPDATE_COMMAND_UI (extra: the CCmdUI) its update handler, any other code a notification
    // handler. With handlerInfo nothing runs: TRUE says that a handler exists (and which). TRUE
    // when handled. The base offers the command to the target's own map only.
    virtual BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo);
    virtual const MessageMap& GetMessageMap() const;

    // The wait cursor, counted: while the count is above 0 the program's windows show IDC_WAIT.
    void BeginWaitCursor();
    void EndWaitCursor();
    // Shows the wait cursor again after something (a message box) changed the cursor.
    void RestoreWaitCursor();

protected:
    // Runs the map's entry for a command found by FindCommand; the answer of OnCmdMsg.
    BOOL DispatchCommand(const MessageEntry& entry, UINT id, void* extra);
};

// The wait cursor for a scope: shown from construction to destruction.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore();
};

// How many BeginWaitCursor calls are not yet ended.
int AfxGetWaitCursorCount();
