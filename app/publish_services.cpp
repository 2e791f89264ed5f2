// The installed publishing services and the shell's calls on them (see publish_services.h).
#include "app/publish_services.h"

#include "app/made_by.h"

namespace {

// Keeps one process-wide pointer to the installed services and forwards the shell's calls to it.
// The New functions hand the pointer to MadeBy with a lambda that makes the object, while the size
// functions test the pointer themselves. Nothing here deletes the services, so whoever installs
// them must keep them alive until they are replaced and no longer in use.
PublishServices* g_services = nullptr;

}  // namespace

// Returning the previous pointer lets a caller install other services for a while and put the old
// ones back with a second call.
PublishServices* SetPublishServices(PublishServices* services) {
    PublishServices* previous = g_services;
    g_services = services;
    return previous;
}

PublishServices* GetPublishServices() {
    return g_services;
}

CTargetViewersDlg* NewTargetViewersDlg(CQvDoc* document, CWnd* owner) {
    return MadeBy<CTargetViewersDlg>(
        g_services, [&](PublishServices& s) { return s.NewTargetViewersDlg(document, owner); });
}

CGeneralSettingsSheet* NewGeneralSettingsSheet(CQvDoc* document, CWnd* owner) {
    return MadeBy<CGeneralSettingsSheet>(
        g_services, [&](PublishServices& s) { return s.NewGeneralSettingsSheet(document, owner); });
}

CQvSettingsSheet* NewQvSettingsSheet(CQvDoc* document, CWnd* owner) {
    return MadeBy<CQvSettingsSheet>(
        g_services, [&](PublishServices& s) { return s.NewQvSettingsSheet(document, owner); });
}

CWebSettingsSheet* NewWebSettingsSheet(CQvDoc* document, CWnd* owner) {
    return MadeBy<CWebSettingsSheet>(
        g_services, [&](PublishServices& s) { return s.NewWebSettingsSheet(document, owner); });
}

CPublishSheet* NewPublishSheet(CQvDoc* document, CWnd* mainFrame) {
    return MadeBy<CPublishSheet>(
        g_services, [&](PublishServices& s) { return s.NewPublishSheet(document, mainFrame); });
}

CViewerFramesPage* NewViewerFramesPage(CQvDoc* document, BOOL library, BOOL viewMarker) {
    return MadeBy<CViewerFramesPage>(g_services, [&](PublishServices& s) {
        return s.NewViewerFramesPage(document, library, viewMarker);
    });
}

// A result of 0 can mean either that no services are installed or that no library exists; callers
// cannot tell the two apart.
DWORD GetLibrarySize(CQvDoc* document) {
    return g_services ? g_services->GetLibrarySize(document) : 0;
}

DWORD GetConcordanceSize(CQvDoc* document) {
    return g_services ? g_services->GetConcordanceSize(document) : 0;
}

WORD GetPublishedSize(CQvDoc* document) {
    return g_services ? g_services->GetPublishedSize(document) : 0;
}
