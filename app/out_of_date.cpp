// The time comparison of the out-of-date tests (see out_of_date.h).
#include "app/out_of_date.h"

#include "tfx/tfx_error.h"
#include "tfx/tfx_filesys.h"

// Checks files in order against a reference time and stops at the first one that settles it: with
// reference 100, time 100 passes and 101 returns TRUE.
BOOL IsAnyFileLater(const std::vector<std::string>& files, LONG reference) {
    for (const std::string& file : files) {
        CFileStatus status;
        if (!TfxGetFileInfo(file.c_str(), &status)) {
            TfxError("ERR_TFXFILENOTFOUND", file.c_str());
            return FALSE;
        }
        if (status.m_mtime.GetTime() > reference) return TRUE;
    }
    return FALSE;
}
