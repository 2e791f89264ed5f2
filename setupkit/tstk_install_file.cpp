// Putting installed files in place (see tstk_install_file.h).
#include "setupkit/tstk_install_file.h"

#include "platform/kernel/dos_replace.h"
#include "platform/kernel/dosfile.h"
#include "setupkit/tstk_names.h"
#include "tfx/tfx_error.h"
#include "tfx/tfx_file.h"
#include "tfx/tfx_filesys.h"
#include "tfx/tfx_tempfile.h"

// Installs a file through a work file in the target's own directory. TstkMakeWorkFile prepares the
// directory and an empty work file, the caller fills and closes it, and TstkPutInPlace dates it
// and swaps it in; TstkInstallCopy runs the whole sequence for a plain copy. The work file's path
// is the only thing passed from step to step.
BOOL TstkMakeWorkFile(const std::string& target, std::string* work) {
    const std::string directory = TstkDirectoryOf(target);
    if (!directory.empty()) {
        CTfxDirectory dir;
        if (!dir.SetPath(directory.c_str(), TFX_DIR_CREATE | TFX_DIR_PARENTS)) return FALSE;
    }
    unsigned attributes = 0;
    // A read-only target is not probed, since opening it for writing would fail although it can
    // still be replaced.
    if (_dos_getfileattr(target.c_str(), &attributes) == 0 &&
        !(attributes & (_A_RDONLY | _A_SUBDIR))) {
        int handle = -1;
        if (unsigned err = _dos_open(target.c_str(), _O_RDWR | SH_DENYNO, &handle)) {
            TfxReportDosError(err, target.c_str(), nullptr, nullptr, nullptr);
            return FALSE;
        }
        _dos_close(handle);
    }
    return TfxCreateUniqueFile("~STK", directory.empty() ? nullptr : directory.c_str(), work);
}

BOOL TstkPutInPlace(const std::string& work, const std::string& target, DWORD time,
                    BYTE attribute) {
    CFileStatus status;
    status.m_mtime = CTime(static_cast<crt::time_t>(time));
    status.m_attribute = 0;
    // Only the time is set here; the requested attributes wait until the replacement is done.
    BOOL ok = TfxSetFileInfo(work.c_str(), &status);
    unsigned attributes = 0;
    const bool readOnly =
        _dos_getfileattr(target.c_str(), &attributes) == 0 && (attributes & _A_RDONLY);
    if (ok && readOnly) _dos_setfileattr(target.c_str(), attributes & ~_A_RDONLY);
    if (ok) {
        if (unsigned err = ReplaceFile(work.c_str(), target.c_str())) {
            // The read-only bit was cleared just for the replacement, so a failed one puts the old
            // attributes back.
            if (readOnly) _dos_setfileattr(target.c_str(), attributes);
            TfxReportDosError(err, target.c_str(), nullptr, nullptr, nullptr);
            ok = FALSE;
        }
    }
    if (!ok) {
        _dos_unlink(work.c_str());
        return FALSE;
    }
    status.m_attribute = attribute;
    return TfxSetFileInfo(target.c_str(), &status);
}

BOOL TstkInstallCopy(const std::string& source, const std::string& target, DWORD time,
                     BYTE attribute) {
    std::string work;
    if (!TstkMakeWorkFile(target, &work)) return FALSE;
    CTfxFile out;
    BOOL ok = out.Open(work.c_str(), 0x0012);
    if (ok) ok = TfxCopyFileData(source.c_str(), &out);
    // A failing close counts as a failed copy, and the file must be closed before it is deleted or
    // moved.
    if (!out.Close()) ok = FALSE;
    if (!ok) {
        _dos_unlink(work.c_str());
        return FALSE;
    }
    return TstkPutInPlace(work, target, time, attribute);
}
