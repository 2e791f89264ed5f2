// The template server (see template_server.h).
#include "platform/ole/template_server.h"

#include "platform/afx/afx_doc.h"

// The class id stays null until ConnectTemplate puts in the real one through SetClass.
COleTemplateServer::COleTemplateServer()
    : COleObjectFactory(CLSID_NULL, Creator(), FALSE, nullptr) {}

void COleTemplateServer::ConnectTemplate(REFCLSID clsid, CDocTemplate* docTemplate,
                                         BOOL multiInstance) {
    m_pDocTemplate = docTemplate;
    std::string progID;
    if (docTemplate) docTemplate->GetDocString(progID, CDocTemplate::regFileTypeId);
    // An empty ProgID goes in as null rather than as an empty string; UpdateRegistry refuses to
    // register when GetProgID gives null.
    SetClass(clsid, progID.empty() ? nullptr : progID.c_str(), multiInstance);
}

BOOL COleTemplateServer::UpdateRegistry(OLE_APPTYPE type) {
    if (type != OAT_DISPATCH_OBJECT || !m_pDocTemplate || !GetProgID()) return FALSE;
    return COleObjectFactory::UpdateRegistry();
}

std::string COleTemplateServer::GetTypeName(const std::string& progID) const {
    std::string name;
    // Without a template, or when its string has no type name, the ProgID stands in for the name.
    if (m_pDocTemplate && m_pDocTemplate->GetDocString(name, CDocTemplate::regFileTypeName))
        return name;
    return progID;
}

DispatchTarget* COleTemplateServer::OnCreateObject() {
    CDocument* doc = m_pDocTemplate ? m_pDocTemplate->OpenDocumentFile(nullptr) : nullptr;
    // The template's document is never the factory's to delete: one without automation is not
    // handed out.
    return doc && doc->GetIDispatch(FALSE) ? doc : nullptr;
}
