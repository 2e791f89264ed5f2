// The template server: the class factory of a program's document template. ConnectTemplate gives
// it the class id and the template, whose template string names the ProgID (its file-type id) and
// the type name the registry gets. One running program serves every object (multiInstance
// FALSE). A program overrides OnCreateObject to hand out its own object; the default opens a new
// document through the template and hands out that document when it has automation (else the
// client gets E_OUTOFMEMORY, as for no object).
#pragma once

#include "platform/afx/afx_doctemplate.h"
#include "platform/ole/factory.h"

// What UpdateRegistry registers the program as. Only a dispatch object is offered: OLE documents
// (embedding, in-place servers, containers) are not.
enum OLE_APPTYPE {
    OAT_INPLACE_SERVER = 0,
    OAT_SERVER = 1,
    OAT_CONTAINER = 2,
    OAT_DISPATCH_OBJECT = 3
};

class COleTemplateServer : public COleObjectFactory {
public:
    COleTemplateServer();

    void ConnectTemplate(REFCLSID clsid, CDocTemplate* docTemplate, BOOL multiInstance);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    // The five keys of COleObjectFactory::UpdateRegistry, with the template's ProgID and type
    // name; FALSE for another application type, before ConnectTemplate, or when the template
    // string names no ProgID.
    BOOL UpdateRegistry(OLE_APPTYPE type = OAT_DISPATCH_OBJECT);

    DispatchTarget* OnCreateObject() override;

protected:
    std::string GetTypeName(const std::string& progID) const override;
    CDocTemplate* m_pDocTemplate = nullptr;
};
