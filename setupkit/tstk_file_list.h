// A setup file list: a base directory and an ordered list of file names, kept relative to the
// base where they lie under it, naming what the toolkit packs into an archive or lays out. No two
// names are equal without regard to case (by the code page). The list is also a file object, so
// it is saved to and loaded from a text file of one name per line, and it can take in every file
// of a directory tree, walked depth first.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/wintypes.h"
#include "tfx/tfx_file.h"

class CTstkFileList : public CTfxFile {
public:
    CTstkFileList() = default;
    ~CTstkFileList() override = default;

    // The base directory always ends with one backslash: a root such as C:\ is kept, anything
    // else (the empty text included) gets one appended.
    void SetBase(LPCSTR directory);
    const std::string& GetBase() const { return m_base; }

    int GetCount() const { return static_cast<int>(m_names.size()); }
    // The stored name i (empty past the end).
    const std::string& GetName(int i) const;
    // A relative name under the base; an absolute one as it is.
    std::string GetFullPath(int i) const;
    // The name without the base when it begins with it letter for letter, else unchanged.
    std::string MakeRelative(const std::string& name) const;
    // TRUE with the index of the name whose relative form equals name's without regard to case.
    BOOL Lookup(const std::string& name, int* index) const;
    BOOL Contains(const std::string& name) const { return Lookup(name, nullptr); }
    // Appends the relative form unless it is there already; TRUE in both cases, FALSE with
    // ERR_TFXOUTOFMEMORY raised when the list cannot grow.
    BOOL Add(const std::string& name);
    // The name's relative form, looked up without regard to case, is removed when found.
    void Remove(const std::string& name);
    void RemoveAll();

    // The sum of the listed files' sizes, in list order. A missing file is skipped, or with
    // mustExist fails the sum: -1 with ERR_TFXFILENOTFOUND raised for the first one.
    LONG GetTotalSize(BOOL mustExist) const;

    // Sets the base and adds every name of the text file: CR or LF end a name, empty ones are
    // skipped, a last name without a line end counts, and names of any length are taken whole.
    // TRUE at the end of the file; FALSE when it cannot be opened or read.
    BOOL Load(LPCSTR base, LPCSTR path);
    // Writes every name followed by CR LF into a newly created file; TRUE when all were written.
    BOOL Save(LPCSTR path);
    // Adds every file of the directory and its subdirectories, depth first in the order of the
    // enumeration (names in lower case, as DOS gives them). A symbolic link to a directory is not
    // followed. Two names in one directory that differ only in case fail the walk with
    // TSTKT_ERRDUPLICATENAME; a directory that does not exist with ERR_TFXFILEBADPATH.
    BOOL AddDirectory(LPCSTR directory);

private:
    BOOL AddRelative(const std::string& relative);
    BOOL Walk(const std::string& directory);

    std::vector<std::string> m_names;
    std::unordered_map<std::string, int> m_index;  // upper-cased name -> its index
    std::string m_base = "\\";
};

class CTstkClient;

// The file lists through the toolkit's client interface, each in its calling frame: a bad client
// gives the result in brackets at once. A new list with that base directory (null; null also
// when memory runs out, ERR_TFXOUTOFMEMORY raised); TRUE when the name is in the list afterwards
// (FALSE); the count stored (nothing stored); the name copied into a buffer of 260 bytes, cut to
// fit (nothing copied, also for an index out of range); the list deleted (nothing deleted); TRUE
// when every file of the tree was added (FALSE).
CTstkFileList* TstkCreateFileList(CTstkClient* client, LPCSTR baseDirectory);
BOOL TstkFileListAdd(CTstkClient* client, CTstkFileList* list, LPCSTR path);
void TstkFileListGetCount(CTstkClient* client, CTstkFileList* list, WORD* count);
void TstkFileListGetName(CTstkClient* client, CTstkFileList* list, WORD index, LPSTR buffer);
void TstkDestroyFileList(CTstkClient* client, CTstkFileList* list);
BOOL TstkFileListAddMatching(CTstkClient* client, CTstkFileList* list, LPCSTR directory);
