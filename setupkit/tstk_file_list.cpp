// Setup file lists (see tstk_file_list.h).
#include "setupkit/tstk_file_list.h"

#include <algorithm>
#include <new>

#include "platform/core/codepage.h"
#include "platform/kernel/dos_link.h"
#include "platform/kernel/dosfile.h"
#include "setupkit/tstk_client.h"
#include "setupkit/tstk_names.h"
#include "tfx/tfx_error.h"
#include "tfx/tfx_filesys.h"

namespace {

// Keeps an ordered list of names together with an index from each upper-cased name to its
// position, and fills it from single names, a text file or a directory tree. Every addition ends
// in AddRelative, which drops duplicates and keeps the two containers in step. SetBase should come
// before names are added, since it decides which part of a path is cut off, and names already
// stored are not converted when the base changes. The functions at the end wrap the list for
// clients, each inside a call frame.
constexpr unsigned kEverything = _A_RDONLY | _A_HIDDEN | _A_SYSTEM | _A_SUBDIR | _A_ARCH;
constexpr UINT kLoadPiece = 4096;
constexpr int kTstkNameBuffer = 260;

struct DirEntry {
    std::string name;  // as the host spells it
    bool directory;
};

}  // namespace

void CTstkFileList::SetBase(LPCSTR directory) {
    m_base = directory ? directory : "";
    const bool root = m_base.size() == 3 && m_base[1] == ':' && m_base[2] == '\\';
    if (!root) m_base += '\\';
}

const std::string& CTstkFileList::GetName(int i) const {
    // Static because a reference to it is returned and must outlive the call.
    static const std::string none;
    return i >= 0 && i < GetCount() ? m_names[static_cast<std::size_t>(i)] : none;
}

std::string CTstkFileList::GetFullPath(int i) const {
    const std::string& name = GetName(i);
    return TstkIsRelativePath(name) ? m_base + name : name;
}

std::string CTstkFileList::MakeRelative(const std::string& name) const {
    return name.compare(0, m_base.size(), m_base) == 0 ? name.substr(m_base.size()) : name;
}

BOOL CTstkFileList::Lookup(const std::string& name, int* index) const {
    auto it = m_index.find(AnsiUpperString(MakeRelative(name)));
    if (it == m_index.end()) return FALSE;
    if (index) *index = it->second;
    return TRUE;
}

BOOL CTstkFileList::AddRelative(const std::string& relative) {
    try {
        const std::string key = AnsiUpperString(relative);
        // A duplicate counts as success, and the spelling added first is kept.
        if (m_index.count(key)) return TRUE;
        m_names.push_back(relative);
        m_index.emplace(key, GetCount() - 1);
    } catch (const std::bad_alloc&) {
        // The names are one longer than the index only when the name went in and the index entry
        // then failed. Taking the name out again restores equal sizes, on which the positions in
        // the index depend.
        if (m_names.size() > m_index.size()) m_names.pop_back();
        TfxError("ERR_TFXOUTOFMEMORY");
        return FALSE;
    }
    return TRUE;
}

BOOL CTstkFileList::Add(const std::string& name) {
    return AddRelative(MakeRelative(name));
}

void CTstkFileList::Remove(const std::string& name) {
    int index = 0;
    if (!Lookup(name, &index)) return;
    m_names.erase(m_names.begin() + index);
    // Every name behind the removed one moves down by one, so the stored positions are stale and
    // the index is rebuilt from the list.
    m_index.clear();
    for (int i = 0; i < GetCount(); ++i)
        m_index.emplace(AnsiUpperString(m_names[static_cast<std::size_t>(i)]), i);
}

void CTstkFileList::RemoveAll() {
    m_names.clear();
    m_index.clear();
}

LONG CTstkFileList::GetTotalSize(BOOL mustExist) const {
    DWORD total = 0;
    for (int i = 0; i < GetCount(); ++i) {
        const std::string path = GetFullPath(i);
        CFileStatus status;
        if (!TfxGetFileInfo(path.c_str(), &status)) {
            if (!mustExist) continue;
            TfxError("ERR_TFXFILENOTFOUND", path.c_str());
            return -1;
        }
        total += static_cast<DWORD>(status.m_size);
    }
    return static_cast<LONG>(total);
}

// Names are added to those already listed; call RemoveAll first for a fresh list. After a failure,
// the names read so far remain.
BOOL CTstkFileList::Load(LPCSTR base, LPCSTR path) {
    SetBase(base);
    if (!Open(path, 0x20)) return FALSE;
    BOOL ok = TRUE;
    // Lives outside the read loop because a name may be split between two pieces. For A, CR, LF, B
    // the CR adds A, the LF finds an empty name and is skipped, and B is added after the loop.
    std::string name;
    BYTE piece[kLoadPiece];
    for (;;) {
        const UINT got = Read(piece, kLoadPiece);
        if (got == 0xFFFF) {
            ok = FALSE;
            break;
        }
        for (UINT i = 0; i < got && ok; ++i) {
            const char c = static_cast<char>(piece[i]);
            if (c != '\r' && c != '\n') {
                name += c;
            } else if (!name.empty()) {
                ok = Add(name);
                name.clear();
            }
        }
        if (!ok || got == 0) break;
    }
    if (ok && !name.empty()) ok = Add(name);
    // The file is closed after a failed read too, and a failed close also fails the load.
    if (!Close()) ok = FALSE;
    return ok;
}

// Names are written as stored, mostly without the base, so the base itself is not saved and must
// be given again to Load.
BOOL CTstkFileList::Save(LPCSTR path) {
    if (!Open(path, 0x1012)) return FALSE;
    BOOL ok = TRUE;
    for (const std::string& name : m_names) {
        const std::string line = name + "\r\n";
        if (!WriteHuge(line.data(), static_cast<DWORD>(line.size()))) {
            ok = FALSE;
            break;
        }
    }
    if (!Close()) ok = FALSE;
    return ok;
}

BOOL CTstkFileList::AddDirectory(LPCSTR directory) {
    CTfxDirectory dir;
    if (!dir.SetPath(directory, 0)) return FALSE;
    std::string path = directory;
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/') &&
           !(path.size() == 3 && path[1] == ':'))
        path.pop_back();
    return Walk(path);
}

// One directory: its entries are all read first, so that two whose names differ only in case are
// caught before either is added.
BOOL CTstkFileList::Walk(const std::string& directory) {
    std::vector<DirEntry> entries;
    find_t find{};
    const std::string pattern = TstkJoinPath(directory, "*.*");
    for (unsigned err = _dos_findfirst(pattern.c_str(), kEverything, &find); err == 0;
         err = _dos_findnext(&find)) {
        const std::string name = find.name;
        if (name == "." || name == "..") continue;
        entries.push_back({name, (find.attrib & _A_SUBDIR) != 0});
    }
    // Closed before any subdirectory is walked, so that only one enumeration is open at a time
    // however deep the tree is.
    _dos_findclose(&find);

    CTstkNameSet seen;
    for (const DirEntry& entry : entries) {
        const std::string path = TstkJoinPath(directory, entry.name);
        std::string other;
        // Names are added in lower case, so Readme.txt and README.TXT would become one entry and
        // the second file would silently be lost.
        if (!seen.Insert(entry.name, path, &other)) {
            const std::string as =
                MakeRelative(TstkJoinPath(directory, AnsiLowerString(entry.name)));
            TfxError("TSTKT_ERRDUPLICATENAME", other.c_str(), path.c_str(), as.c_str());
            return FALSE;
        }
    }
    for (const DirEntry& entry : entries) {
        const std::string path = TstkJoinPath(directory, AnsiLowerString(entry.name));
        if (entry.directory) {
            BOOL isLink = FALSE;
            // A link could lead back to a directory above and make the recursion endless. An entry
            // whose link state cannot be read is skipped as well.
            if (_dos_islink(path.c_str(), &isLink) != 0 || isLink) continue;
            if (!Walk(path)) return FALSE;
        } else if (!Add(path)) {
            return FALSE;
        }
    }
    return TRUE;
}

// The caller owns the list and gives it back through TstkDestroyFileList. The list does not record
// its client, so any live client can be passed with it later.
CTstkFileList* TstkCreateFileList(CTstkClient* client, LPCSTR baseDirectory) {
    CTstkCallFrame frame(client);
    if (!frame.Valid()) return nullptr;
    auto* list = new (std::nothrow) CTstkFileList;
    if (!list) {
        TfxError("ERR_TFXOUTOFMEMORY");
        return nullptr;
    }
    list->SetBase(baseDirectory);
    return list;
}

BOOL TstkFileListAdd(CTstkClient* client, CTstkFileList* list, LPCSTR path) {
    CTstkCallFrame frame(client);
    if (!frame.Valid() || !list || !path) return FALSE;
    return list->Add(path) && list->Contains(path);
}

void TstkFileListGetCount(CTstkClient* client, CTstkFileList* list, WORD* count) {
    CTstkCallFrame frame(client);
    if (frame.Valid() && list && count) *count = static_cast<WORD>(list->GetCount());
}

void TstkFileListGetName(CTstkClient* client, CTstkFileList* list, WORD index, LPSTR buffer) {
    CTstkCallFrame frame(client);
    if (!frame.Valid() || !list || !buffer || index >= list->GetCount()) return;
    // At most 259 characters are copied, which leaves room for the closing null.
    lstrcpyn(buffer, list->GetName(index).c_str(), kTstkNameBuffer);
}

void TstkDestroyFileList(CTstkClient* client, CTstkFileList* list) {
    CTstkCallFrame frame(client);
    if (frame.Valid()) delete list;
}

BOOL TstkFileListAddMatching(CTstkClient* client, CTstkFileList* list, LPCSTR directory) {
    CTstkCallFrame frame(client);
    if (!frame.Valid() || !list || !directory) return FALSE;
    // When the walk fails partway, the files added before that point stay in the list.
    return list->AddDirectory(directory);
}
