// What the question-to-the-User file dialog and the templated file dialog share: the checks made
// on a chosen name and the filling of the caller's structure. Never included outside
// platform/commdlg.
#pragma once

#include <string>

#include "platform/commdlg/commdlg.h"

struct DialogTemplate;

namespace commdlg_internal {

enum class Kind { Missing, File, Directory };
Kind Lookup(const std::string& dosPath);

// Records why the dialog answers FALSE (0: cancelled) and answers FALSE.
BOOL Fail(DWORD error);
void ClearError();

// The title a file dialog shows.
std::string TitleOf(const OPENFILENAME& ofn, bool save);

enum class Outcome {
    Accepted,  // the caller's structure is filled
    Stay,      // refused after a warning, or not a file: the dialog stays open
    Failed,    // the error is recorded (the caller's buffer is too small)
};
// Checks an absolute name against the caller's flags as the dialog does (default extension, the
// path and file must exist, replace an existing file), warning through MessageBox with owner, and
// on success fills lpstrFile, nFileOffset, nFileExtension and lpstrFileTitle.
Outcome AcceptFile(OPENFILENAME* ofn, bool save, std::string full, HWND owner);

// Runs a file dialog made from the caller's template (OFN_ENABLETEMPLATE or
// OFN_ENABLETEMPLATEHANDLE), or from standard when given: file_dialog.cpp.
BOOL RunTemplateFileDialog(OPENFILENAME* ofn, bool save, const DialogTemplate* standard = nullptr);
// The layer's own template of the open and save dialogs (file_dialog_template.cpp).
const DialogTemplate& StandardFileTemplate();

}  // namespace commdlg_internal
