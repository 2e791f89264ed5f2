// Clients, the calling frame and the pending-file list (see tstk_client.h).
#include "setupkit/tstk_client.h"

#include <new>
#include <set>

#include "platform/kernel/dosfile.h"
#include "tfx/tfx_filesys.h"
#include "tfx/tfx_tempfile.h"

namespace {

// Keeps the set of live clients, the one current client and a list of pending file paths, all
// shared by the whole process. A client joins the set when it is created and leaves it before it
// is deleted, and membership decides whether a handle may be used. Entry points open a call frame
// that checks the handle, makes it current and puts the previous client back when the scope ends.
std::set<const CTstkClient*>& LiveClients() {
    static std::set<const CTstkClient*> clients;
    return clients;
}

CTstkClient* g_current = nullptr;

std::vector<std::string>& PendingFiles() {
    static std::vector<std::string> files;
    return files;
}

}  // namespace

CTstkClient::CTstkClient(TstkErrorCallback callback, LPCSTR product, LPCSTR title, LPCSTR contact,
                         HICON icon)
    : CTfxError(0),
      m_product(product ? product : ""),
      m_title(title ? title : ""),
      m_contact(contact ? contact : ""),
      m_icon(icon),
      m_callback(callback) {}

CTstkClient::~CTstkClient() {
    m_check = 0;
}

CTstkClient* TstkCreateClient(TstkErrorCallback callback, LPCSTR product, LPCSTR title,
                              LPCSTR contact, HICON icon) {
    CTstkClient* client = nullptr;
    try {
        client = new CTstkClient(callback, product, title, contact, icon);
        LiveClients().insert(client);
    } catch (const std::bad_alloc&) {
        // If the insertion throws, the client already exists and would leak; if new itself throws,
        // the pointer is still null and the delete does nothing.
        delete client;
        TfxError("ERR_TFXOUTOFMEMORY");
        return nullptr;
    }
    return client;
}

BOOL TstkIsValidClient(const CTstkClient* client) {
    return client && LiveClients().count(client) && client->GetCheckWord() == kTstkClientCheck
               ? TRUE
               : FALSE;
}

BOOL TstkDestroyClient(CTstkClient* client) {
    if (!TstkIsValidClient(client)) return FALSE;
    LiveClients().erase(client);
    // Without this, TstkGetCurrentClient would go on handing out the deleted object.
    if (g_current == client) g_current = nullptr;
    delete client;
    return TRUE;
}

CTstkClient* TstkGetCurrentClient() {
    return g_current;
}

// Frames nest: with A current, a frame for B makes B current and its end brings A back. A bad
// handle changes nothing, so test Valid() before doing any work.
CTstkCallFrame::CTstkCallFrame(CTstkClient* client)
    : m_valid(TstkIsValidClient(client) != FALSE), m_previous(g_current) {
    if (m_valid) g_current = client;
}

CTstkCallFrame::~CTstkCallFrame() {
    if (m_valid) g_current = m_previous;
}

BOOL TstkAppendPendingFile(const std::string& path) {
    try {
        PendingFiles().push_back(path);
    } catch (const std::bad_alloc&) {
        TfxError("ERR_TFXOUTOFMEMORY");
        return FALSE;
    }
    return TRUE;
}

BOOL TstkAddPendingFile(CTstkClient* client, LPCSTR path) {
    CTstkCallFrame frame(client);
    if (!frame.Valid()) return FALSE;
    return TstkAppendPendingFile(path ? path : "");
}

const std::vector<std::string>& TstkGetPendingFiles() {
    return PendingFiles();
}

BOOL TstkTestSystemDirWritable(CTstkClient* client) {
    CTstkCallFrame frame(client);
    if (!frame.Valid()) return FALSE;
    std::string probe;
    const std::string system = TfxGetSystemDir();
    if (!TfxCreateUniqueFile("SWT", system.c_str(), &probe)) return FALSE;
    if (unsigned err = _dos_unlink(probe.c_str()))
        TfxReportDosError(err, probe.c_str(), nullptr, nullptr, nullptr);
    return TRUE;
}
