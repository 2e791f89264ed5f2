// The installed build services and the shell's calls on them (see build_services.h).
#include "app/build_services.h"

#include "app/made_by.h"

namespace {

BuildServices* g_services = nullptr;

}  // namespace

BuildServices* SetBuildServices(BuildServices* services) {
    BuildServices* previous = g_services;
    g_services = services;
    return previous;
}

BuildServices* GetBuildServices() {
    return g_services;
}

CBuildProcess* NewBuildProcess(CQvDoc* document) {
    return MadeBy<CBuildProcess>(g_services,
                                 [&](BuildServices& s) { return s.NewBuildProcess(document); });
}

CBuildSheet* NewBuildSheet(CQvDoc* document, CBuildProcess* build, CWnd* owner) {
    return MadeBy<CBuildSheet>(
        g_services, [&](BuildServices& s) { return s.NewBuildSheet(document, build, owner); });
}

CBuildResultsDlg* NewBuildResultsDlg(CQvDoc* document, CWnd* owner) {
    return MadeBy<CBuildResultsDlg>(
        g_services, [&](BuildServices& s) { return s.NewBuildResultsDlg(document, owner); });
}

std::unique_ptr<CQVProtocol> NewProtocol() {
    return std::unique_ptr<CQVProtocol>(
        MadeBy<CQVProtocol>(g_services, [](BuildServices& s) { return s.NewProtocol(); }));
}

BOOL WpTrapWord(BOOL quiet) {
    return g_services ? g_services->WpTrapWord(quiet) : FALSE;
}

void WpResetArguments() {
    if (g_services) g_services->WpResetArguments();
}
