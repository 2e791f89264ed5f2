// The help-context lookup (see dialog_help.h).
#include "foundation/dialog_help.h"

#include <string>

#include "platform/kernel/profile.h"
#include "tfx/tfx_filesys.h"

WORD GetDialogHelpId(LPCSTR key) {
    if (!key || !*key) return 0;
    std::string path = TfxGetProgramPath();
    std::size_t slash = path.find_last_of('\\');
    if (slash == std::string::npos) return 0;  // a program without a DOS directory has no file
    path = path.substr(0, slash + 1) + "qvacntxt.ini";
    return static_cast<WORD>(GetPrivateProfileInt("Dialog Help IDs", key, 0, path.c_str()));
}
