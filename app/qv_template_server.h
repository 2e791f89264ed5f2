// The application's class factory for the project object "Quorvel.Project", connected to the
// document template: one running program serves every client. It hands out the automation
// object (CQvOleDoc) bound to the project document of the main frame's active view; without a
// main view no object is made and a client's creation fails.
#pragma once

#include "platform/ole/template_server.h"

// The class id of the project object.
extern const CLSID CLSID_QuorvelProject;

class CQvTemplateServer : public COleTemplateServer {
public:
    DispatchTarget* OnCreateObject() override;
};
