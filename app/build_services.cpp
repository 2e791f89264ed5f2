// The installed build services and the shell's calls on them (see build_services.h).
#include "app/build_services.h"

#include "app/made_by.h"

namespace {

// Passes the shell's build and word-processor calls on to the one BuildServices object this
// pointer names. The pointer is read afresh at each call, so installing or removing services takes
// effect at once. The BuildServices bodies below give the same answers as the calls without
// services, so a service that overrides none of them behaves as if Word could not be reached. The
// object is borrowed: nothing here deletes it.
BuildServices* g_services = nullptr;

// What a command answers when Word cannot be reached.
BOOL NotReached(BOOL* reached) {
    // reached is optional; when given it is cleared, so that the caller does not read a stale
    // value.
    if (reached) *reached = FALSE;
    return FALSE;
}

BOOL NoCounts(int* count1, int* count2, int* count3) {
    // Each count may be null on its own; the others are zeroed even though the answer is FALSE.
    for (int* count : {count1, count2, count3})
        if (count) *count = 0;
    return FALSE;
}

}  // namespace

BuildServices* SetBuildServices(BuildServices* services) {
    // The caller can put the previous services back later. Whoever installs an object must keep it
    // alive until another, or null, replaces it.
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
    // The raw pointer is wrapped at once, so the caller owns the object; a null from MadeBy
    // becomes an empty pointer.
    return std::unique_ptr<CQVProtocol>(
        MadeBy<CQVProtocol>(g_services, [](BuildServices& s) { return s.NewProtocol(); }));
}

BOOL WpTrapWord(BOOL quiet) {
    return g_services ? g_services->WpTrapWord(quiet) : FALSE;
}

void WpResetArguments() {
    if (g_services) g_services->WpResetArguments();
}

BOOL BuildServices::WpFileOpen(LPCSTR, BOOL* reached) {
    return NotReached(reached);
}

BOOL BuildServices::WpDocsOpen(int* count1, int* count2, int* count3) {
    return NoCounts(count1, count2, count3);
}

BOOL BuildServices::WpDocToRtf(LPCSTR, LPCSTR, BOOL) {
    // Nothing is written at the RTF path, so a caller must test the answer before reading that
    // file.
    return FALSE;
}

BOOL BuildServices::WpDocFromRtf(LPCSTR, LPCSTR) {
    return FALSE;
}

BOOL BuildServices::WpSaveAndClose(LPCSTR, BOOL) {
    return FALSE;
}

BOOL BuildServices::WpFindNode(LPCSTR, LPCSTR) {
    return FALSE;
}

BOOL BuildServices::WpFindHotword(LPCSTR, LPCSTR) {
    return FALSE;
}

BOOL BuildServices::WpGotoPara(LPCSTR, LONG) {
    return FALSE;
}

BOOL WpFileOpen(LPCSTR path, BOOL* reached) {
    // With services installed, reached is handed on untouched, and an override has to set it
    // itself.
    return g_services ? g_services->WpFileOpen(path, reached) : NotReached(reached);
}

BOOL WpDocsOpen(int* count1, int* count2, int* count3) {
    return g_services ? g_services->WpDocsOpen(count1, count2, count3)
                      : NoCounts(count1, count2, count3);
}

BOOL WpDocToRtf(LPCSTR document, LPCSTR rtfPath, BOOL flag) {
    return g_services ? g_services->WpDocToRtf(document, rtfPath, flag) : FALSE;
}

BOOL WpDocFromRtf(LPCSTR rtfPath, LPCSTR document) {
    return g_services ? g_services->WpDocFromRtf(rtfPath, document) : FALSE;
}

BOOL WpSaveAndClose(LPCSTR path, BOOL flag) {
    return g_services ? g_services->WpSaveAndClose(path, flag) : FALSE;
}

BOOL WpFindNode(LPCSTR document, LPCSTR nodeId) {
    // FALSE covers both missing services and a command that failed; callers cannot tell the two
    // apart.
    return g_services ? g_services->WpFindNode(document, nodeId) : FALSE;
}

BOOL WpFindHotword(LPCSTR document, LPCSTR hotword) {
    return g_services ? g_services->WpFindHotword(document, hotword) : FALSE;
}

BOOL WpGotoPara(LPCSTR document, LONG paragraph) {
    return g_services ? g_services->WpGotoPara(document, paragraph) : FALSE;
}
