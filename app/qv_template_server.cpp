// The project object's class factory (see qv_template_server.h).
#include "app/qv_template_server.h"

#include <new>

#include "app/qv_ole_doc.h"

const CLSID CLSID_QuorvelProject = {
    0x51D3A7C1, 0x6E04, 0x4B8F, {0x9A, 0x17, 0x3C, 0x58, 0xE2, 0x0B, 0x7D, 0x41}};

// Every object is bound to the project document of the main view; none is made without it.
DispatchTarget* CQvTemplateServer::OnCreateObject() {
    auto* object = new (std::nothrow) CQvOleDoc;
    if (object && !object->IsBound()) {
        object->GetIDispatch(FALSE)->Release();
        return nullptr;
    }
    return object;
}
