// The Select Directory dialog: the file-open dialog with a custom template (1536) that keeps its
// directory and drive lists, hides its file controls and adds a "&Directory:" edit that always
// shows the directory chosen in the list. A start path that does not exist in full opens the list
// at its deepest existing directory while the edit shows the whole request. TstkSelectDirectory
// runs it for a client.
#pragma once

#include <string>

#include "platform/afx/afx_dlgs.h"
#include "tfx/file_name.h"

class CTstkClient;

class CTstkDirectoryDlg : public CFileDialog {
public:
    // buffer (260 bytes) holds the start path and receives the directory accepted.
    CTstkDirectoryDlg(LPSTR buffer, LPCSTR title, BOOL mustExist, CWnd* parent);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnLBSelChangedNotify(UINT box, UINT currentSel, UINT code) override;
    const MessageMap& GetMessageMap() const override;

    const std::string& GetDirectory() const { return m_directory; }

private:
    void OnDriveChange();
    LRESULT OnDriveChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnCommandHelpMessage(WPARAM wParam, LPARAM lParam);

    std::string m_directory;
    CTfxFileName m_path;
    std::string m_initialDir;
    std::string m_title;
    std::string m_requested;
    BOOL m_mustExist;
    BOOL m_partMissing = FALSE;
    LPSTR m_buffer;
};

// Runs the dialog titled "Type Directory" over parent (none for 0): 0 with the directory in the
// buffer (260 bytes, holding the start path), 3 when cancelled (the buffer unchanged), 255 on
// failure and for a bad client.
int TstkSelectDirectory(CTstkClient* client, HWND parent, BOOL mustExist, LPSTR buffer);
