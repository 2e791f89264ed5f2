// Shell open (see afx_app.h): the DDE atoms of the service (the module name) and the topic
// "system", the registry entries of each template's file type, and the default handling of the
// commands that arrive over DDE.
#include "platform/afx/afx_app.h"
#include "platform/afx/afx_doctemplate.h"
#include "platform/core/codepage.h"
#include "platform/dde/dde.h"
#include "platform/kernel/environment.h"
#include "platform/shell/registry.h"

namespace {

void SetClassValue(const std::string& key, const std::string& value) {
    RegSetValue(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, value.c_str(),
                static_cast<DWORD>(value.size()));
}

}  // namespace

void CWinApp::EnableShellOpen() {
    DeclareDdeMessagePayloads();
    if (!m_atomApp) m_atomApp = GlobalAddAtom(m_pszExeName);
    if (!m_atomSystemTopic) m_atomSystemTopic = GlobalAddAtom("system");
    shellOpen_ = true;
}

void CWinApp::RegisterShellFileTypes() {
    char program[MAX_PATH + 1] = {};
    GetModuleFileName(m_hInstance, program, sizeof program);
    for (const auto& t : templates_) {
        std::string ext, id, name;
        t->GetDocString(ext, CDocTemplate::filterExt);
        if (!t->GetDocString(id, CDocTemplate::regFileTypeId)) continue;
        t->GetDocString(name, CDocTemplate::regFileTypeName);
        if (!ext.empty()) SetClassValue(ext, id);
        SetClassValue(id, name);
        SetClassValue(id + "\\shell\\open\\command", std::string(program) + " %1");
        if (shellOpen_) SetClassValue(id + "\\shell\\open\\ddeexec", "[open(\"%1\")]");
    }
}

BOOL CWinApp::OnDDECommand(LPCSTR command) {
    std::string c = command ? command : "";
    const std::string open = "[open(\"", close = "\")]";
    if (c.size() < open.size() + close.size() || !AnsiEqualNoCase(c.substr(0, open.size()), open) ||
        c.compare(c.size() - close.size(), close.size(), close) != 0)
        return FALSE;
    std::string name = c.substr(open.size(), c.size() - open.size() - close.size());
    OpenDocumentFile(name.c_str());
    return TRUE;
}
