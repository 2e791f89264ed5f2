// The installed designer services and the view's calls on them (see designer_services.h).
#include "app/designer_services.h"

#include "app/made_by.h"

namespace {

DesignerServices* g_services = nullptr;

}  // namespace

DesignerServices* SetDesignerServices(DesignerServices* services) {
    DesignerServices* previous = g_services;
    g_services = services;
    return previous;
}

DesignerServices* GetDesignerServices() {
    return g_services;
}

CDesignerWizard* NewStructureWizard(CQvDoc* document, CWnd* parent) {
    return MadeBy<CDesignerWizard>(
        g_services, [&](DesignerServices& s) { return s.NewStructureWizard(document, parent); });
}
