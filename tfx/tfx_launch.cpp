// Program start, document open and association lookup over the kernel's launcher and the shell,
// and the one-shot DDE client over the management library (see tfx_launch.h).
#include "tfx/tfx_launch.h"

#include <cerrno>

#include "platform/dde/ddeml.h"
#include "platform/kernel/crt.h"
#include "platform/kernel/launch.h"
#include "platform/shell/shell.h"
#include "tfx/file_name.h"
#include "tfx/tfx_error.h"
#include "tfx/tfx_file.h"
#include "tfx/tfx_filesys.h"
#include "tfx/tfx_tempfile.h"

namespace {

// Create, read and write, exclusive.
constexpr WORD kWorkFileFlags = 0x1012;

// Lets a null pointer go into string building as an empty text, since constructing a std::string
// from null is undefined.
std::string TextOf(LPCSTR s) {
    return s ? s : "";
}

// Both limits are in milliseconds. Giving a transaction a timeout makes it synchronous, so the
// caller's thread waits inside the call for up to that long.
constexpr DWORD kRequestTimeout = 150000;
constexpr DWORD kExecuteTimeout = 1800000;

// A client that serves nothing: every server transaction is answered with nothing.
HDDEDATA TfxDdeCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, DWORD, DWORD) {
    return nullptr;
}

// One client conversation: registration, string handles and the connection, all undone when it
// goes, whatever happened. conv is null when any step failed.
class DdeClient {
public:
    // Each step needs the one before it: no string handle without an instance, no connection
    // without the handles. A failure leaves the later members null, and the destructor undoes just
    // what was made.
    DdeClient(LPCSTR service, LPCSTR topic, LPCSTR item) {
        if (DdeInitialize(&inst_, TfxDdeCallback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) {
            inst_ = 0;
            return;
        }
        service_ = DdeCreateStringHandle(inst_, service, CP_WINANSI);
        topic_ = DdeCreateStringHandle(inst_, topic, CP_WINANSI);
        if (item) item_ = DdeCreateStringHandle(inst_, item, CP_WINANSI);
        // A null item is a valid choice, used by execute transactions; only an item that was asked
        // for and got no handle prevents the connection.
        if (service_ && topic_ && (!item || item_))
            conv_ = DdeConnect(inst_, service_, topic_, nullptr);
    }
    // Uninitializing comes last because the string handles belong to the instance and are freed
    // through it. With inst_ at 0 nothing was made, so there is nothing to undo.
    ~DdeClient() {
        if (!inst_) return;
        for (HSZ h : {service_, topic_, item_}) {
            if (h) DdeFreeStringHandle(inst_, h);
        }
        if (conv_) DdeDisconnect(conv_);
        DdeUninitialize(inst_);
    }
    DdeClient(const DdeClient&) = delete;
    DdeClient& operator=(const DdeClient&) = delete;

    HCONV conv() const { return conv_; }
    HSZ item() const { return item_; }
    // Must be asked while the object lives, as the error is kept per instance and goes with it.
    UINT LastError() const { return inst_ ? DdeGetLastError(inst_) : DMLERR_DLL_NOT_INITIALIZED; }

private:
    DWORD inst_ = 0;
    HSZ service_ = nullptr, topic_ = nullptr, item_ = nullptr;
    HCONV conv_ = nullptr;
};

// Returns FALSE in every case, so callers can raise the error and leave in one statement.
BOOL RaiseDdeFailure(LPCSTR service, LPVOID context) {
    const std::string message = "Unable to communicate with " + TextOf(service);
    TfxSetErrorCtx("ERR_TFXDDE", message.c_str(), nullptr, nullptr, nullptr, context);
    return FALSE;
}

}  // namespace

UINT TfxRunProgram(LPCSTR commandLine, UINT show, LPVOID context) {
    const UINT result = WinExec(commandLine, show);
    // WinExec reports failure as a value below 32, so the same number serves as the error code for
    // the report.
    if (result >= 32) return result;
    TfxReportExecError(result, TextOf(commandLine).c_str(), context);
    return 0;
}

UINT TfxOpenDocument(LPCSTR file, LPCSTR directory, UINT show, HWND owner, LPVOID context) {
    const UINT result = WordFromHandle(ShellExecute(owner, "open", file, nullptr, directory, show));
    if (result >= 32) return result;
    TfxReportExecError(result, TextOf(file).c_str(), context);
    return 0;
}

BOOL TfxFindExecutable(LPCSTR document, std::string* program, LPVOID context) {
    std::string unique;
    if (!TfxMakeTempFile("~new", &unique)) return FALSE;
    // The unique file only served to find a free name. It goes before the work file is made,
    // because a document ending in .tmp gives the same path again and the exclusive creation would
    // then fail.
    if (crt::remove(unique.c_str()) != 0) {
        TfxReportErrno(errno, unique.c_str(), nullptr, nullptr, context);
        return FALSE;
    }
    const std::string extension = CTfxFileName(TextOf(document)).GetExtension();
    // Swaps the extension and keeps the unique stem: "~new1A2B.tmp" and a document "a.txt" give
    // "~new1A2B.txt". The extension has to bring its own dot, as the cut removes the old one.
    const std::string work = unique.substr(0, unique.rfind('.')) + extension;
    CTfxFile file;
    if (!file.Open(work.c_str(), kWorkFileFlags)) return FALSE;

    const std::string tempDir = TfxGetTempDir();
    char found[MAX_PATH + 1] = {};
    // FindExecutable needs an existing file, so the lookup runs while the work file is still
    // there.
    const UINT result = WordFromHandle(FindExecutable(work.c_str(), tempDir.c_str(), found));

    // The file is closed before removal, since Windows refuses to delete a file held open
    // exclusively. Both happen before the result is examined, so the failing returns below also
    // pass through the cleanup.
    BOOL ok = file.Close();
    if (crt::remove(work.c_str()) != 0) {
        TfxReportErrno(errno, work.c_str(), nullptr, nullptr, context);
        ok = FALSE;
    }
    // SE_ERR_NOASSOC is 31 and would also satisfy the general test for values below 32, so it has
    // to be checked first.
    if (result == SE_ERR_NOASSOC) {
        const std::string message = "I don't know how to open files of type \"" + extension +
                                    "\".  Try fixing the registry to point to the appropriate "
                                    "application.";
        TfxSetErrorCtx("FINDEXEC", message.c_str(), nullptr, nullptr, nullptr, context);
        return FALSE;
    }
    if (result < 32) {
        TfxReportExecError(result, TextOf(document).c_str(), context);
        return FALSE;
    }
    // The program is stored even when closing or removing the work file failed and ok is FALSE.
    if (program) *program = found;
    return ok;
}

BOOL TfxDdeRequest(LPCSTR service, LPCSTR topic, LPCSTR item, LPVOID context) {
    DdeClient client(service, topic, item);
    if (!client.conv()) return RaiseDdeFailure(service, context);
    HDDEDATA data = DdeClientTransaction(nullptr, 0, client.conv(), client.item(), CF_TEXT,
                                         XTYP_REQUEST, kRequestTimeout, nullptr);
    if (!data) return RaiseDdeFailure(service, context);  // refused or timed out
    // The data handle belongs to the caller after a synchronous request, so it is freed here
    // although its content is not read.
    DdeFreeDataHandle(data);
    return TRUE;
}

BOOL TfxDdeExecute(LPCSTR service, LPCSTR topic, LPCSTR command, LPVOID context) {
    DdeClient client(service, topic, nullptr);
    if (client.conv()) {
        // The copy turns a null command into an empty one, sent as a single NUL byte, and stays
        // alive until the synchronous transaction returns.
        const std::string text = TextOf(command);
        if (DdeClientTransaction(reinterpret_cast<LPBYTE>(const_cast<char*>(text.c_str())),
                                 static_cast<DWORD>(text.size() + 1), client.conv(), nullptr,
                                 CF_TEXT, XTYP_EXECUTE, kExecuteTimeout, nullptr))
            return TRUE;
        if (client.LastError() == DMLERR_EXECACKTIMEOUT) return TRUE;  // delivered, still at work
    }
    return RaiseDdeFailure(service, context);
}
