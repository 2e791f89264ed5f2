// Program start, document open and association lookup over the kernel's launcher and the shell
// (see tfx_launch.h).
#include "tfx/tfx_launch.h"

#include <cerrno>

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

std::string TextOf(LPCSTR s) { return s ? s : ""; }

}  // namespace

UINT TfxRunProgram(LPCSTR commandLine, UINT show, LPVOID context) {
    const UINT result = WinExec(commandLine, show);
    if (result >= 32) return result;
    TfxReportExecError(result, TextOf(commandLine).c_str(), context);
    return 0;
}

UINT TfxOpenDocument(LPCSTR file, LPCSTR directory, UINT show, HWND owner, LPVOID context) {
    const UINT result =
        WordFromHandle(ShellExecute(owner, "open", file, nullptr, directory, show));
    if (result >= 32) return result;
    TfxReportExecError(result, TextOf(file).c_str(), context);
    return 0;
}

BOOL TfxFindExecutable(LPCSTR document, std::string* program, LPVOID context) {
    std::string unique;
    if (!TfxMakeTempFile("~new", &unique)) return FALSE;
    if (crt::remove(unique.c_str()) != 0) {
        TfxReportErrno(errno, unique.c_str(), nullptr, nullptr, context);
        return FALSE;
    }
    const std::string extension = CTfxFileName(TextOf(document)).GetExtension();
    const std::string work = unique.substr(0, unique.rfind('.')) + extension;
    CTfxFile file;
    if (!file.Open(work.c_str(), kWorkFileFlags)) return FALSE;

    const std::string tempDir = TfxGetTempDir();
    char found[MAX_PATH + 1] = {};
    const UINT result = WordFromHandle(FindExecutable(work.c_str(), tempDir.c_str(), found));

    BOOL ok = file.Close();
    if (crt::remove(work.c_str()) != 0) {
        TfxReportErrno(errno, work.c_str(), nullptr, nullptr, context);
        ok = FALSE;
    }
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
    if (program) *program = found;
    return ok;
}
