// Error reporting by key. A failing function raises a key such as "ERR_TFXFILENOTFOUND" with up
// to three string arguments on the current error handler and returns its failure value; nothing
// is thrown. The handler takes the message template from the RCDATA resource named by the key,
// puts the arguments in place of its %s placeholders, remembers key and message and calls its
// OnError hook. Handlers form a stack, so that a stretch of work can route its errors to a handler
// of its own. Also here: the translators of run-time, DOS and program-start error codes into
// keys, the allocation that reports exhaustion, and the debug assertion report.
#pragma once

#include <string>
#include <vector>

#include "platform/core/wintypes.h"

class CTfxError {
public:
    explicit CTfxError(WORD flags = 0);
    CTfxError(const CTfxError&) = delete;
    CTfxError& operator=(const CTfxError&) = delete;
    ~CTfxError() = default;

    // Virtual operations, in this order.
    // Raises key: the template is the RCDATA resource named key, or "Problem <key> occurred."
    // (the arguments dropped) when there is none.
    virtual void Error(LPCSTR key, LPCSTR a1, LPCSTR a2, LPCSTR a3);
    // Takes over every field of source.
    virtual void CopyFrom(const CTfxError& source);
    // Raises key with an explicit template. Each %s takes the next argument (empty text when there
    // is none or it is null); every other character, per-cent signs included, is copied as it is,
    // and with no argument at all the template is the message unchanged.
    virtual void SetError(LPCSTR key, LPCSTR templ, LPCSTR a1, LPCSTR a2, LPCSTR a3);
    // Shows the message in a message box, once per error.
    virtual void Show();
    // The first call raises and shows ERR_TFXCRITICAL; every call is counted.
    virtual void Critical();
    virtual void Clear();
    // Called at the end of every SetError; a derived handler calls this at its own end.
    virtual void OnError();

    const std::string& GetKey() const { return m_key; }
    const std::string& GetText() const { return m_message; }
    BOOL HasError() const { return m_errorFlag; }
    const std::string& GetTemplate() const { return m_template; }
    BOOL IsShown() const { return m_shown; }
    WORD GetFlags() const { return m_flags; }
    WORD GetCriticalCount() const { return m_criticalCount; }

private:
    std::string m_key;
    std::string m_message;
    BOOL m_errorFlag = FALSE;
    std::string m_template;  // the last template looked up, until SetError has used it
    BOOL m_shown = TRUE;
    WORD m_flags;
    WORD m_criticalCount = 0;
};

// The one stack of handlers of the program. It is made on first use (before any error can be
// raised) with a default handler current, and destroyed at exit.
class CTfxErrorStack {
public:
    // The current handler goes onto the stack; handler becomes current.
    static void Push(CTfxError* handler);
    // Returns the current handler and makes the most recently pushed one current again. With
    // nothing pushed it returns null and changes nothing.
    static CTfxError* Pop();
    // The handler beneath the current one takes over the current one's error; the stack is
    // unchanged. Nothing happens when nothing is pushed.
    static void Propagate();
    static CTfxError* GetCurrent();

    CTfxErrorStack(const CTfxErrorStack&) = delete;
    CTfxErrorStack& operator=(const CTfxErrorStack&) = delete;

private:
    CTfxErrorStack();
    ~CTfxErrorStack();
    static CTfxErrorStack& Instance();

    CTfxError* m_current = nullptr;
    CTfxError* m_default = nullptr;    // made by the constructor, destroyed by the destructor
    std::vector<CTfxError*> m_pushed;  // the most recently pushed last
};

// Pushes a handler for the scope's lifetime; with a null handler it pushes nothing.
class CTfxErrorScope {
public:
    explicit CTfxErrorScope(CTfxError* handler);
    ~CTfxErrorScope();
    CTfxErrorScope(const CTfxErrorScope&) = delete;
    CTfxErrorScope& operator=(const CTfxErrorScope&) = delete;

private:
    BOOL m_pushed;
};

// The current handler's operations. Null arguments are allowed. With no current handler, raising
// does nothing and the queries answer as for no error.
void TfxError(LPCSTR key, LPCSTR a1 = nullptr, LPCSTR a2 = nullptr, LPCSTR a3 = nullptr);
void TfxSetError(LPCSTR key, LPCSTR templ, LPCSTR a1 = nullptr, LPCSTR a2 = nullptr,
                 LPCSTR a3 = nullptr);
// As above, with a trailing context that is not used.
void TfxErrorCtx(LPCSTR key, LPCSTR a1, LPCSTR a2, LPCSTR a3, LPVOID context);
void TfxSetErrorCtx(LPCSTR key, LPCSTR templ, LPCSTR a1, LPCSTR a2, LPCSTR a3, LPVOID context);
void TfxClearError();
void TfxShowError();
BOOL TfxHasError();
std::string TfxGetErrorText();
std::string TfxGetErrorKey();
// Whether the current key is exactly key.
BOOL TfxIsError(LPCSTR key);
CTfxError* TfxGetErrorHandler();
void TfxCopyError(const CTfxError& source);

// The template with each %s replaced by the next argument, as the handler makes its messages:
// only the arguments up to the last non-null one are taken, a %s beyond them gives nothing, every
// other character (per-cent signs included) is copied; with no argument at all the template is the
// message as it stands. No length limit.
std::string TfxSubstitute(const std::string& templ, LPCSTR a1, LPCSTR a2 = nullptr,
                          LPCSTR a3 = nullptr);

// The caption of the handler's message boxes: the application's name, which the application
// object sets at start-up ("Quorvel Author" until then).
void TfxSetMessageCaption(const std::string& caption);
const std::string& TfxGetMessageCaption();

// What the handler's Show puts its box up with: text, caption and style, answering the button
// pressed. By default the window layer's MessageBox with no owner; the application sets the
// framework's message box, so that its message-box hook picks the owner. Null sets the default
// again.
using TfxMessageBoxFunction = int (*)(LPCSTR text, LPCSTR caption, UINT style);
void TfxSetMessageBoxFunction(TfxMessageBoxFunction function);

// Each raises one key for a failure code, with name (or path) as the template's first argument.
// errnum is a number of the DOS run time (crt::DOS_*), code a DOS error code, result the result
// of a program start, a shell open or a library load (below 32).
void TfxReportErrno(int errnum, LPCSTR name, LPCSTR a2, LPCSTR a3, LPVOID context);
void TfxReportDosError(UINT code, LPCSTR name, LPCSTR a2, LPCSTR a3, LPVOID context);
void TfxReportExecError(UINT result, LPCSTR path, LPVOID context);

// size bytes (at most 65,535) from the heap, released with free(); on failure raises
// ERR_TFXOUTOFMEMORY and returns null.
void* TfxAlloc(DWORD size);

// Writes "<file>(<line>): <expression> assertion failed.\r\n" to the debug output; the program
// goes on.
void TfxAssertFailed(LPCSTR file, LPCSTR expression, int line);
