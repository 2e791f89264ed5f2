// What the layout's install side asks of the setup toolkit's dialogs: a message to the installing
// user (the setup message dialog: 0 Continue, 1 Back, 3 Exit Setup, 255 failure), the Select
// Directory dialog (0 chosen, 3 cancelled, 255 failure; the 260-byte buffer holds the start
// directory and receives the choice), and the copy progress dialog. The dialogs install an
// implementation at start-up; tests install their own. With none installed every message and
// directory question fails (255) and no progress is shown, so an install that needs the user
// stops instead of guessing.
#pragma once

#include "platform/core/wintypes.h"
#include "platform/user/window.h"
#include "tfx/tfx_progress.h"

class CTstkInstallUi {
public:
    virtual ~CTstkInstallUi() = default;
    virtual int MessageBox(HWND owner, LPCSTR key, LPCSTR arg1, LPCSTR arg2) = 0;
    virtual int SelectDirectory(HWND owner, LPSTR directory) = 0;
    // The copy progress dialog, one at a time: made, given a caption and the files being
    // copied, updated (FALSE once the user cancelled), and destroyed.
    virtual BOOL CreateProgress(HWND owner) = 0;
    virtual void SetProgressTitle(LPCSTR title) = 0;
    virtual void SetProgressFiles(LPCSTR source, LPCSTR destination) = 0;
    virtual BOOL UpdateProgress(const CTfxProgress& progress) = 0;
    virtual void DestroyProgress() = 0;
};

// Installs the implementation in force (null: none); answers the previous one.
CTstkInstallUi* TstkSetInstallUi(CTstkInstallUi* ui);
CTstkInstallUi* TstkGetInstallUi();
