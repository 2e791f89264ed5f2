// The node data of libraries, answered from the stand-in's per-library table (see qvlib.h).
#include <map>
#include <string>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/kernel/dos_namespace.h"
#include "platform/libs/qvlib/qvlib.h"

namespace {

// Answers node queries from a table in memory that QvlibSetLibraryNodes fills beforehand. Paths
// and node ids are upper-cased on both storing and lookup, which makes the comparison blind to
// case. Flag queries go through a handle that stores the library's key, while detail queries look
// the library up by path each time. All of it sits in one static Tables object.
struct Library {
    std::string rangeIndex;
    std::map<std::string, QvlibNode> nodes;  // by upper-cased id
};

struct Tables {
    std::map<std::string, Library> libraries;  // by upper-cased full path
    std::map<DWORD, std::string> flagHandles;  // handle -> library key
    DWORD nextHandle = 1;
};

Tables& State() {
    static Tables tables;
    return tables;
}

std::string LibraryKey(LPCSTR path) {
    return AnsiUpperString(dosns::FullPath(path));
}

const Library* Find(LPCSTR path) {
    if (!path) return nullptr;
    auto it = State().libraries.find(LibraryKey(path));
    return it == State().libraries.end() ? nullptr : &it->second;
}

const QvlibNode* FindNode(const Library* library, LPCSTR id) {
    if (!library || !id) return nullptr;
    auto it = library->nodes.find(AnsiUpperString(id));
    return it == library->nodes.end() ? nullptr : &it->second;
}

}  // namespace

BOOL QVLIBORDINAL71(LPCSTR libraryPath, WORD query, LPSTR buffer, WORD size) {
    if (!buffer || size == 0) return FALSE;
    // The text is emptied before the query is checked, so a refused query or an unknown library
    // leaves an empty string.
    buffer[0] = '\0';
    if (query != QVLIB_QUERY_RANGE_INDEX) return FALSE;
    if (const Library* library = Find(libraryPath))
        lstrcpyn(buffer, library->rangeIndex.c_str(), size);
    return TRUE;
}

DWORD QVLIBORDINAL88(LPCSTR libraryPath, WORD) {
    if (!Find(libraryPath)) return 0;
    Tables& t = State();
    DWORD handle = t.nextHandle++;
    // After wrapping past the largest DWORD the counter skips 0, which callers read as failure.
    if (t.nextHandle == 0) t.nextHandle = 1;
    // The handle keeps the key and not a pointer, so it survives the library's table being
    // replaced and then sees the new nodes.
    t.flagHandles[handle] = LibraryKey(libraryPath);
    return handle;
}

BOOL QVLIBORDINAL89(DWORD handle) {
    // A handle already released erases nothing and answers FALSE.
    return State().flagHandles.erase(handle) ? TRUE : FALSE;
}

BOOL QVLIBNODEFILEGETFLAGS(DWORD handle, LPCSTR nodeId, WORD* flags) {
    Tables& t = State();
    auto h = t.flagHandles.find(handle);
    if (h == t.flagHandles.end() || !flags) return FALSE;
    auto library = t.libraries.find(h->second);
    const QvlibNode* node =
        FindNode(library == t.libraries.end() ? nullptr : &library->second, nodeId);
    if (!node) return FALSE;
    *flags = node->flags;
    return TRUE;
}

BOOL QVLIBGETNODEDETAILS(LPCSTR libraryPath, LPCSTR nodeId, DWORD details[4]) {
    const QvlibNode* node = FindNode(Find(libraryPath), nodeId);
    // A node entered without details answers like an unknown one, and the caller's array stays
    // untouched.
    if (!node || !node->hasDetails || !details) return FALSE;
    for (int i = 0; i < 4; ++i) details[i] = node->details[i];
    return TRUE;
}

void QvlibSetLibraryNodes(LPCSTR libraryPath, LPCSTR rangeIndexName,
                          const std::vector<QvlibNode>& nodes) {
    Library library;
    library.rangeIndex = rangeIndexName ? rangeIndexName : "";
    // Ids that differ only in case share one entry, and the last one given wins.
    for (const QvlibNode& node : nodes) library.nodes[AnsiUpperString(node.id)] = node;
    // Replaces the library's earlier table whole; nothing is merged.
    State().libraries[LibraryKey(libraryPath)] = std::move(library);
}

void QvlibClearLibraryNodes() {
    State().libraries.clear();
    State().flagHandles.clear();
}
