// The automation object's node, hotword and reference families: the link database of the open
// project, read whole through the library's string readers (see qv_ole_doc.h).
#include "app/build_services.h"
#include "app/qv_doc.h"
#include "app/qv_ole_doc.h"
#include "app/qv_view.h"
#include "foundation/problem.h"

// --- Node family ---------------------------------------------------------------------------------

LONG CQvOleDoc::NodeNum() {
    // Each method in this file makes such a test before it touches m_pDoc. Here -1 covers both a
    // missing project and a library failure, so 0 is a real count: an open project without nodes.
    if (!HasProject(FALSE)) return -1;
    const LONG n = QVLNKNUMNODES(m_pDoc->GetLinkHandle());
    // The failure is recorded before the library's own negative value is folded into -1; a result
    // of -3 would reach the client as -1.
    if (n < 0) LibraryFailed();
    return n < 0 ? -1 : n;
}

// Answers 0 when changes are refused or the id is empty; otherwise Changed turns the library's
// result into the answer. An empty public name goes to the library as a null pointer, not as an
// empty string. The flags keep their bits in the cast, so -1 arrives as 0xFFFF.
SHORT CQvOleDoc::NodeAdd(const std::string& id, const std::string& publicName, SHORT flags) {
    if (!CanChange()) return 0;
    if (id.empty()) return 0;
    return Changed(
        QVLNKADDNODE(m_pDoc->GetLinkHandle(), id.c_str(),
                     publicName.empty() ? nullptr : publicName.c_str(), static_cast<WORD>(flags)),
        TRUE);
}

SHORT CQvOleDoc::NodeRemove(const std::string& id) {
    if (!CanChange()) return 0;
    return Changed(QVLNKREMOVENODE(m_pDoc->GetLinkHandle(), id.c_str()), TRUE);
}

// The index goes to the library unchecked. One that it rejects is recorded as a failure and gives
// an empty string, the same answer as without a project.
std::string CQvOleDoc::NodeID(LONG index) {
    if (!HasProject(FALSE)) return "";
    std::string id;
    if (!QVLNKGETNODEID(m_pDoc->GetLinkHandle(), index, id)) {
        LibraryFailed();
        return "";
    }
    return id;
}

std::string CQvOleDoc::NodePublicName(const std::string& id) {
    if (!HasProject(FALSE)) return "";
    std::string name;
    WORD flags = 0;
    if (!QVLNKGETNODEINFO(m_pDoc->GetLinkHandle(), id.c_str(), name, &flags)) {
        LibraryFailed();
        return "";
    }
    // A node without a public name answers with its id, so a node "intro" with no name gives
    // "intro" and not an empty string, which is kept for a missing project or a failed read.
    return name.empty() ? id : name;
}

// The flags as the library hands them back: an unknown node leaves them 0, and no problem is
// recorded for it.
SHORT CQvOleDoc::NodeFlags(const std::string& id) {
    if (!HasProject(FALSE)) return 0;
    std::string name;
    WORD flags = 0;
    QVLNKGETNODEINFO(m_pDoc->GetLinkHandle(), id.c_str(), name, &flags);
    // The cast keeps the bits, so a flag word of 0x8000 reaches the client as -32768.
    return static_cast<SHORT>(flags);
}

LONG CQvOleDoc::NodeFind(const std::string& id) {
    if (!HasProject(FALSE)) return -1;
    const LONG n = QVLNKNODEPOS(m_pDoc->GetLinkHandle(), id.c_str());
    // Only negative values count as failure; position 0 is a valid find, so clients must compare
    // with -1 and not with 0.
    if (n < 0) LibraryFailed();
    return n < 0 ? -1 : n;
}

// Looks in two steps: the build process is first asked for a text file that holds the node, and
// only if it names none does the locator run, with the caller's window as owner. The anchor and
// path that come back are dropped.
std::string CQvOleDoc::NodeFindFile(SHORT window, const std::string& id) {
    if (!HasProject(FALSE)) return "";
    HWND owner = nullptr;
    // The owner window is settled before any lookup, since the locator and the activation after it
    // both need it.
    if (!CallerWindow(window, FALSE, TRUE, &owner)) return "";
    CQvView* view = View();
    CBuildProcess* build = view ? view->GetBuildProcess() : nullptr;
    // Both a missing view and a view without a build process end here.
    if (!build) return "";
    std::string file, anchor;
    // Success alone is not enough: an empty file name still sends the search on to the locator. A
    // hit here returns without activating any window.
    if (build->FindTextFileNode(id.c_str(), file, anchor) && !file.empty()) return file;
    std::string path;
    // The assignment replaces whatever the first lookup left in file, so the test below judges the
    // locator's answer alone.
    file = build->LocateNode(CWnd::FromHandle(owner), id.c_str(), path);
    // A node not found was raised as "NONODE" by the locator: its text is the problem now.
    if (file.empty()) return "";
    ::SetActiveWindow(owner);
    return file;
}

// --- Hotword family ------------------------------------------------------------------------------

LONG CQvOleDoc::HotwordNum() {
    if (!HasProject(FALSE)) return -1;
    const LONG n = QVLNKNUMHOTWORDS(m_pDoc->GetLinkHandle());
    if (n < 0) LibraryFailed();
    return n < 0 ? -1 : n;
}

SHORT CQvOleDoc::HotwordAdd(const std::string& hotword, SHORT type, const std::string& target,
                            SHORT flags) {
    // The order of the tests sets the answer: an empty hotword gives 0 even without a project, a
    // missing project gives -1, and a busy object gives 0. That is why CanChange, with its single
    // answer of 0 in the other changing methods, is not used here.
    if (hotword.empty()) return 0;
    if (!HasProject(FALSE)) return -1;
    if (IsBusy()) return 0;
    // The type is cut to its low byte: 257 would be stored as type 1.
    return Changed(QVLNKADDHOTWORDLINK(m_pDoc->GetLinkHandle(), static_cast<BYTE>(type),
                                       hotword.c_str(), target.c_str(), static_cast<WORD>(flags)),
                   TRUE);
}

SHORT CQvOleDoc::HotwordType(const std::string& hotword) {
    if (!HasProject(FALSE)) return -1;
    const LONG type = QVLNKGETHOTWORDLINKTYPE(m_pDoc->GetLinkHandle(), hotword.c_str());
    // Types from 0 upwards are valid answers, so only a negative one is recorded as a failure.
    if (type < 0) LibraryFailed();
    return static_cast<SHORT>(type < 0 ? -1 : type);
}

std::string CQvOleDoc::HotwordInfo(const std::string& hotword) {
    if (!HasProject(FALSE)) return "";
    std::string target;
    WORD flags = 0;
    if (!QVLNKGETHOTWORDLINKINFO(m_pDoc->GetLinkHandle(), hotword.c_str(), target, &flags)) {
        LibraryFailed();
        return "";
    }
    // The same library call serves HotwordFlags; this method keeps the target and drops the flags.
    return target;
}

// Unlike NodeFlags, a failed read is recorded and answers -1, while 0 stands for a missing project
// or a hotword without flags.
SHORT CQvOleDoc::HotwordFlags(const std::string& hotword) {
    if (!HasProject(FALSE)) return 0;
    std::string target;
    WORD flags = 0;
    if (!QVLNKGETHOTWORDLINKINFO(m_pDoc->GetLinkHandle(), hotword.c_str(), target, &flags)) {
        LibraryFailed();
        return -1;
    }
    return static_cast<SHORT>(flags);
}

SHORT CQvOleDoc::HotwordRemove(const std::string& hotword) {
    if (!CanChange()) return 0;
    return Changed(QVLNKREMOVEHOTWORDLINK(m_pDoc->GetLinkHandle(), hotword.c_str()), TRUE);
}

std::string CQvOleDoc::HotwordID(LONG index) {
    if (!HasProject(FALSE)) return "";
    std::string hotword;
    if (!QVLNKGETHOTWORDID(m_pDoc->GetLinkHandle(), index, hotword)) {
        LibraryFailed();
        return "";
    }
    return hotword;
}

LONG CQvOleDoc::HotwordFind(const std::string& hotword) {
    if (!HasProject(FALSE)) return -1;
    const LONG n = QVLNKHOTWORDPOS(m_pDoc->GetLinkHandle(), hotword.c_str());
    if (n < 0) LibraryFailed();
    return n < 0 ? -1 : n;
}

// The search of hotwords in files is not offered through automation.
LONG CQvOleDoc::HotwordFindFileFirst(const std::string&) {
    return 0;
}

std::string CQvOleDoc::HotwordFindFileFullName(LONG) {
    return "";
}

LONG CQvOleDoc::HotwordFindFileNext(LONG) {
    return 0;
}

// Nothing to release, since HotwordFindFileFirst opens no search.
void CQvOleDoc::HotwordFindFileEnd(LONG) {}

// --- Reference family ----------------------------------------------------------------------------

SHORT CQvOleDoc::ReferenceNumCategories(SHORT kind, const std::string& name) {
    if (!HasProject(FALSE)) return -1;
    // The kind and name together select the item whose categories are counted. The library's count
    // is passed on without recording a failure.
    return static_cast<SHORT>(QVLNKNUMREFERENCECATEGORIES(m_pDoc->GetLinkHandle(),
                                                          static_cast<BYTE>(kind), name.c_str()));
}

std::string CQvOleDoc::ReferenceCategory(SHORT kind, const std::string& name, SHORT index) {
    if (!HasProject(FALSE)) return "";
    std::string category;
    // The reader's result is not tested: if it stores nothing, category keeps its initial empty
    // string, and that is the client's sign that there is no such entry.
    QVLNKGETREFERENCECATEGORY(m_pDoc->GetLinkHandle(), static_cast<BYTE>(kind), name.c_str(), index,
                              category);
    return category;
}

SHORT CQvOleDoc::ReferenceNumNodes(SHORT kind, const std::string& name,
                                   const std::string& category) {
    if (!HasProject(FALSE)) return -1;
    // One level below ReferenceNumCategories: counts the nodes within one category of the same
    // kind and name.
    return static_cast<SHORT>(QVLNKNUMREFERENCENODES(
        m_pDoc->GetLinkHandle(), static_cast<BYTE>(kind), name.c_str(), category.c_str()));
}

std::string CQvOleDoc::ReferenceNode(SHORT kind, const std::string& name,
                                     const std::string& category, SHORT index) {
    if (!HasProject(FALSE)) return "";
    std::string node;
    // As in ReferenceCategory, node stays empty when the library stores nothing, and no problem is
    // recorded.
    QVLNKGETREFERENCENODE(m_pDoc->GetLinkHandle(), static_cast<BYTE>(kind), name.c_str(),
                          category.c_str(), index, node);
    return node;
}
