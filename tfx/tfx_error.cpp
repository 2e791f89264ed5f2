// The error handler, the handler stack and the functions on the current handler (tfx_error.h),
// with the translators of failure codes into keys. Templates are found by key among the RCDATA
// resources the program carries (resources/errors.rc).
#include "tfx/tfx_error.h"

#include <cstdlib>
#include <new>

#include "platform/kernel/crt.h"
#include "platform/kernel/debug.h"
#include "platform/user/user.h"
#include "tfx/file_name.h"
#include "tfx/tfx_string.h"

namespace {

std::string TextOf(LPCSTR s) {
    return s ? s : "";
}

}  // namespace

std::string TfxSubstitute(const std::string& templ, LPCSTR a1, LPCSTR a2, LPCSTR a3) {
    LPCSTR args[3] = {a1, a2, a3};
    int count = a3 ? 3 : a2 ? 2 : a1 ? 1 : 0;
    if (count == 0) return templ;
    std::size_t size = templ.size();
    for (LPCSTR a : args) size += TfxStrLenOrZero(a);
    std::string message;
    message.reserve(size);
    int next = 0;
    for (std::size_t i = 0; i < templ.size(); ++i) {
        if (templ[i] == '%' && i + 1 < templ.size() && templ[i + 1] == 's') {
            if (next < count && args[next]) message += args[next];
            ++next;
            ++i;
        } else {
            message += templ[i];
        }
    }
    return message;
}

namespace {

// Set while the stack's constructor runs (its own allocation may report, and must find the stack
// without re-entering its construction) and once it has been destroyed at exit.
CTfxErrorStack* stackUnderConstruction = nullptr;
bool stackDestroyed = false;

}  // namespace

CTfxError::CTfxError(WORD flags) : m_flags(flags) {}

void CTfxError::Error(LPCSTR key, LPCSTR a1, LPCSTR a2, LPCSTR a3) {
    std::string k = TextOf(key);  // raising ERR_TFXRESDATA below may replace what key points to
    if (!TfxLoadResourceText(k.c_str(), m_template)) {
        m_template = "Problem " + k + " occurred.";
        a1 = a2 = a3 = nullptr;
    }
    SetError(k.c_str(), m_template.c_str(), a1, a2, a3);
}

void CTfxError::CopyFrom(const CTfxError& source) {
    if (&source == this) return;
    m_key = source.m_key;
    m_message = source.m_message;
    m_errorFlag = source.m_errorFlag;
    m_template = source.m_template;
    m_shown = source.m_shown;
    m_flags = source.m_flags;
    m_criticalCount = source.m_criticalCount;
}

void CTfxError::SetError(LPCSTR key, LPCSTR templ, LPCSTR a1, LPCSTR a2, LPCSTR a3) {
    std::string message = TfxSubstitute(TextOf(templ), a1, a2, a3);
    std::string k = TextOf(key);
    m_message = std::move(message);
    m_key = std::move(k);
    m_errorFlag = TRUE;
    m_template.clear();
    m_shown = m_key == "ERR_TFXNONE" ? TRUE : FALSE;
    OnError();
}

namespace {

int OwnerlessMessageBox(LPCSTR text, LPCSTR caption, UINT style) {
    return MessageBox(nullptr, text, caption, style);
}

TfxMessageBoxFunction& MessageBoxFunction() {
    static TfxMessageBoxFunction function = OwnerlessMessageBox;
    return function;
}

}  // namespace

void TfxSetMessageBoxFunction(TfxMessageBoxFunction function) {
    MessageBoxFunction() = function ? function : OwnerlessMessageBox;
}

// Marked shown before the box is up, so that an error shown again from inside the box's modal
// loop is not shown twice.
void CTfxError::Show() {
    if (m_shown) return;
    m_shown = TRUE;
    std::string text = m_message;
    MessageBoxFunction()(text.c_str(), TfxGetMessageCaption().c_str(), MB_OK | MB_ICONEXCLAMATION);
}

void CTfxError::Critical() {
    if (m_criticalCount++ != 0) return;
    Error("ERR_TFXCRITICAL", nullptr, nullptr, nullptr);
    Show();
}

void CTfxError::Clear() {
    m_shown = TRUE;
    m_errorFlag = FALSE;
    m_message.clear();
    m_key.clear();
}

void CTfxError::OnError() {}

CTfxErrorStack::CTfxErrorStack() {
    stackUnderConstruction = this;
    if (void* memory = TfxAlloc(sizeof(CTfxError))) m_default = new (memory) CTfxError(0);
    m_current = m_default;
    stackUnderConstruction = nullptr;
}

// Destroys the default handler it made; a handler still pushed belongs to whoever pushed it.
CTfxErrorStack::~CTfxErrorStack() {
    if (m_default) {
        m_default->CTfxError::~CTfxError();  // made as exactly this class above
        std::free(m_default);
    }
    m_current = m_default = nullptr;
    stackDestroyed = true;
}

// Made on first use, so that a static object of another file that reports from its constructor
// still finds the stack, and destroyed after every such object.
CTfxErrorStack& CTfxErrorStack::Instance() {
    if (stackUnderConstruction) return *stackUnderConstruction;
    static CTfxErrorStack stack;
    return stack;
}

void CTfxErrorStack::Push(CTfxError* handler) {
    if (stackDestroyed) return;
    CTfxErrorStack& s = Instance();
    s.m_pushed.push_back(s.m_current);
    s.m_current = handler;
}

CTfxError* CTfxErrorStack::Pop() {
    if (stackDestroyed) return nullptr;
    CTfxErrorStack& s = Instance();
    if (s.m_pushed.empty()) return nullptr;
    CTfxError* popped = s.m_current;
    s.m_current = s.m_pushed.back();
    s.m_pushed.pop_back();
    return popped;
}

void CTfxErrorStack::Propagate() {
    if (stackDestroyed) return;
    CTfxErrorStack& s = Instance();
    if (s.m_pushed.empty() || !s.m_pushed.back() || !s.m_current) return;
    s.m_pushed.back()->CopyFrom(*s.m_current);
}

CTfxError* CTfxErrorStack::GetCurrent() {
    return stackDestroyed ? nullptr : Instance().m_current;
}

CTfxErrorScope::CTfxErrorScope(CTfxError* handler) : m_pushed(handler ? TRUE : FALSE) {
    if (handler) CTfxErrorStack::Push(handler);
}

CTfxErrorScope::~CTfxErrorScope() {
    if (m_pushed) CTfxErrorStack::Pop();
}

void TfxError(LPCSTR key, LPCSTR a1, LPCSTR a2, LPCSTR a3) {
    if (CTfxError* h = CTfxErrorStack::GetCurrent()) h->Error(key, a1, a2, a3);
}

void TfxSetError(LPCSTR key, LPCSTR templ, LPCSTR a1, LPCSTR a2, LPCSTR a3) {
    if (CTfxError* h = CTfxErrorStack::GetCurrent()) h->SetError(key, templ, a1, a2, a3);
}

void TfxErrorCtx(LPCSTR key, LPCSTR a1, LPCSTR a2, LPCSTR a3, LPVOID) {
    TfxError(key, a1, a2, a3);
}

void TfxSetErrorCtx(LPCSTR key, LPCSTR templ, LPCSTR a1, LPCSTR a2, LPCSTR a3, LPVOID) {
    TfxSetError(key, templ, a1, a2, a3);
}

void TfxClearError() {
    if (CTfxError* h = CTfxErrorStack::GetCurrent()) h->Clear();
}

void TfxShowError() {
    if (CTfxError* h = CTfxErrorStack::GetCurrent()) h->Show();
}

BOOL TfxHasError() {
    CTfxError* h = CTfxErrorStack::GetCurrent();
    return h ? h->HasError() : FALSE;
}

std::string TfxGetErrorText() {
    CTfxError* h = CTfxErrorStack::GetCurrent();
    return h ? h->GetText() : std::string();
}

std::string TfxGetErrorKey() {
    CTfxError* h = CTfxErrorStack::GetCurrent();
    return h ? h->GetKey() : std::string();
}

BOOL TfxIsError(LPCSTR key) {
    CTfxError* h = CTfxErrorStack::GetCurrent();
    return (h && h->GetKey() == TextOf(key)) ? TRUE : FALSE;
}

CTfxError* TfxGetErrorHandler() {
    return CTfxErrorStack::GetCurrent();
}

void TfxCopyError(const CTfxError& source) {
    if (CTfxError* h = CTfxErrorStack::GetCurrent()) h->CopyFrom(source);
}

namespace {

std::string& MessageCaption() {
    static std::string caption = "Quorvel Author";
    return caption;
}

}  // namespace

void TfxSetMessageCaption(const std::string& caption) {
    MessageCaption() = caption;
}

const std::string& TfxGetMessageCaption() {
    return MessageCaption();
}

// The numbers are those of the DOS run time, whatever the host's are.
void TfxReportErrno(int errnum, LPCSTR name, LPCSTR a2, LPCSTR a3, LPVOID context) {
    LPCSTR key;
    std::string drive;
    LPCSTR first = name;
    switch (errnum) {
        case crt::DOS_EPERM:
        case crt::DOS_EACCES:
            key = "ERR_TFXFILEACCESSDENIED";
            break;
        case crt::DOS_ENOENT:
        case crt::DOS_ENFILE:
            key = "ERR_TFXFILENOTFOUND";
            break;
        case crt::DOS_EIO:
        case crt::DOS_EINVAL:
            key = "ERR_TFXFILEHARDIO";
            break;
        case crt::DOS_EBADF:
            key = "ERR_TFXFILEBADHANDLE";
            break;
        case crt::DOS_EMFILE:
            key = "ERR_TFXFILETOOMANYOPEN";
            break;
        case crt::DOS_ENOSPC:
            key = "ERR_TFXFILEDISKFULL";
            drive = TextOf(name).substr(0, 2);  // the full drive, not the file
            first = drive.c_str();
            break;
        case crt::DOS_EDEADLOCK:
            key = "ERR_TFXFILESHAREVIOLATION";
            break;
        default:
            key = "ERR_TFXFILEGENERIC";
            break;
    }
    TfxErrorCtx(key, first, a2, a3, context);
}

void TfxReportDosError(UINT code, LPCSTR name, LPCSTR a2, LPCSTR a3, LPVOID context) {
    LPCSTR key;
    switch (code) {
        case 2:   // file not found
        case 67:  // network name not found
            key = "ERR_TFXFILENOTFOUND";
            break;
        case 3:   // path not found
        case 15:  // invalid drive
            key = "ERR_TFXFILEBADPATH";
            break;
        case 4:   // too many open files
        case 35:  // FCB unavailable
            key = "ERR_TFXFILETOOMANYOPEN";
            break;
        case 5:   // access denied
        case 65:  // network access denied
        case 82:  // cannot make directory entry
            key = "ERR_TFXFILEACCESSDENIED";
            break;
        case 6:
            key = "ERR_TFXFILEBADHANDLE";
            break;  // invalid handle
        case 16:
            key = "ERR_TFXFILEREMOVECURRENT";
            break;  // removing the current directory
        case 18:
            key = "ERR_TFXFILEDIRECTORYFULL";
            break;  // no more files
        case 25:
            key = "ERR_TFXFILEBADSEEK";
            break;  // seek error
        case 29:    // write fault
        case 30:    // read fault
        case 31:    // general failure
        case 88:    // network write fault
            key = "ERR_TFXFILEHARDIO";
            break;
        case 32:  // sharing violation
        case 36:  // sharing buffer overflow
            key = "ERR_TFXFILESHAREVIOLATION";
            break;
        case 33:
            key = "ERR_TFXFILELOCKVIOLATION";
            break;  // lock violation
        default:
            key = "ERR_TFXFILEGENERIC";
            break;
    }
    TfxErrorCtx(key, name, a2, a3, context);
}

void TfxReportExecError(UINT result, LPCSTR path, LPVOID context) {
    LPCSTR key;
    switch (result) {
        case 0:
        case 8:
            TfxErrorCtx("ERR_TFXOUTOFMEMORY", nullptr, nullptr, nullptr, context);
            return;
        case 2:
            key = "ERR_TFXFILENOTFOUND";
            break;
        case 3: {
            CTfxFileName name(TextOf(path));
            std::string dir = name.GetDirPath();
            TfxErrorCtx("ERR_TFXFILEBADPATH", dir.c_str(), nullptr, nullptr, context);
            return;
        }
        case 5:
            key = "ERR_TFXEXECSHAREDYNAMIC";
            break;
        case 6:
            key = "ERR_TFXEXECSEPSEGS";
            break;
        case 10:
            key = "ERR_TFXEXECBADVER";
            break;
        case 11:
            key = "ERR_TFXEXECBADEXEC";
            break;
        case 12:
            key = "ERR_TFXEXECDIFFOS";
            break;
        case 13:
            key = "ERR_TFXEXECDOS40";
            break;
        case 14:
            key = "ERR_TFXEXECUNKNOWNTYPE";
            break;
        case 15:
            key = "ERR_TFXEXECREALMODE";
            break;
        case 16:
            key = "ERR_TFXEXECMULTDATA";
            break;
        case 19:
            key = "ERR_TFXEXECCOMPRESSED";
            break;
        case 20:
            key = "ERR_TFXEXECBADDLL";
            break;
        case 21:
            key = "ERR_TFXEXECWIN32";
            break;
        default:
            key = "ERR_TFXFILEGENERIC";
            break;
    }
    TfxErrorCtx(key, path, nullptr, nullptr, context);
}

void* TfxAlloc(DWORD size) {
    void* memory = size <= 0xFFFF ? std::malloc(size ? size : 1) : nullptr;
    if (!memory) TfxErrorCtx("ERR_TFXOUTOFMEMORY", nullptr, nullptr, nullptr, nullptr);
    return memory;
}

void TfxAssertFailed(LPCSTR file, LPCSTR expression, int line) {
    OutputDebugString(TextOf(file).c_str());
    OutputDebugString("(");
    OutputDebugString(std::to_string(line).c_str());
    OutputDebugString("): ");
    OutputDebugString(TextOf(expression).c_str());
    OutputDebugString(" assertion failed.\r\n");
}
