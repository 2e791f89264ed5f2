// The setup toolkit's clients and the frame every entry point of its interface runs in. A client
// is one user's handle to the toolkit (a publish run, a page that browses directories); every
// entry point takes one first, answers its bad-client result at once for a handle that is not a
// live client (nothing raised, nothing dereferenced: a handle is looked up among the live clients
// before its check word is read), and makes it the current client for the length of the call,
// restoring the previous one on every path. Errors of the work go to the caller's current Tfx
// handler. Also here: the program-wide list of pending files, which the install side fills with
// the files it had to place in the temporary directory.
#pragma once

#include <string>
#include <vector>

#include "platform/core/wintypes.h"
#include "platform/user/window.h"
#include "tfx/tfx_error.h"

// The far error callback a client is given (key and text); kept, never called by the toolkit.
using TstkErrorCallback = void (*)(LPCSTR key, LPCSTR text);

class CTstkBackgroundWnd;

constexpr WORD kTstkClientCheck = 6022;

class CTstkClient final : public CTfxError {
public:
    CTstkClient(TstkErrorCallback callback, LPCSTR product, LPCSTR title, LPCSTR contact,
                HICON icon);
    ~CTstkClient();

    void OnError() override { CTfxError::OnError(); }

    const std::string& GetProduct() const { return m_product; }
    const std::string& GetTitle() const { return m_title; }
    const std::string& GetContact() const { return m_contact; }
    HICON GetIcon() const { return m_icon; }
    TstkErrorCallback GetErrorCallback() const { return m_callback; }
    CTstkBackgroundWnd* GetBackground() const { return m_background; }
    void SetBackground(CTstkBackgroundWnd* window) { m_background = window; }
    WORD GetCheckWord() const { return m_check; }

private:
    std::string m_product;
    std::string m_title;
    std::string m_contact;
    HICON m_icon;
    CTstkBackgroundWnd* m_background = nullptr;
    TstkErrorCallback m_callback;
    WORD m_check = kTstkClientCheck;
};

// A new client (the strings may be null, read as empty), or null with ERR_TFXOUTOFMEMORY raised.
CTstkClient* TstkCreateClient(TstkErrorCallback callback, LPCSTR product, LPCSTR title,
                              LPCSTR contact, HICON icon);
// 1 after destroying a live client, 0 for any other handle. Its background window is the
// caller's to destroy first.
BOOL TstkDestroyClient(CTstkClient* client);

// Whether the handle is a live client whose check word reads 6022.
BOOL TstkIsValidClient(const CTstkClient* client);
// The client of the entry point now running, or null.
CTstkClient* TstkGetCurrentClient();

// The frame of one entry point: when the handle is valid, it becomes the current client until
// the frame ends, when the previous current client comes back.
class CTstkCallFrame {
public:
    explicit CTstkCallFrame(CTstkClient* client);
    ~CTstkCallFrame();
    CTstkCallFrame(const CTstkCallFrame&) = delete;
    CTstkCallFrame& operator=(const CTstkCallFrame&) = delete;

    bool Valid() const { return m_valid; }

private:
    bool m_valid;
    CTstkClient* m_previous;
};

// TRUE after adding the path at the end of the pending-file list (duplicates allowed); FALSE for
// a bad client, or with ERR_TFXOUTOFMEMORY raised when the list cannot grow.
BOOL TstkAddPendingFile(CTstkClient* client, LPCSTR path);
// The list itself, program-wide, in the order added.
const std::vector<std::string>& TstkGetPendingFiles();
// Adds within a running entry point (the install side); FALSE with ERR_TFXOUTOFMEMORY raised.
BOOL TstkAppendPendingFile(const std::string& path);

// TRUE when a file can be made in the Windows system directory (a unique "SWT" file, deleted
// again; a failed deletion is raised but changes nothing); FALSE for a bad client.
BOOL TstkTestSystemDirWritable(CTstkClient* client);
