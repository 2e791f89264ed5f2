// Global atoms: 16-bit numbers for case-insensitive strings, the same in every process of the
// desktop (DDE passes them between programs). String atoms take values from 0xC000 up and are
// counted: each GlobalAddAtom of a name needs a GlobalDeleteAtom. An integer atom ("#123" or
// MAKEINTATOM(123), below 0xC000) stands for itself and is never stored. A process alone keeps
// its own table; the desktop bus installs the desktop's shared table.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/wintypes.h"

inline LPCSTR MAKEINTATOM(ATOM a) {
    return MAKEINTRESOURCE(a);
}
constexpr ATOM kMaxIntegerAtom = 0xBFFF;
constexpr unsigned kMaxAtomName = 255;

ATOM GlobalAddAtom(LPCSTR name);
ATOM GlobalFindAtom(LPCSTR name);
UINT GlobalGetAtomName(ATOM atom, LPSTR buffer, int size);
ATOM GlobalDeleteAtom(ATOM atom);  // 0 on success, the atom when it was not deleted

// Where string atoms live. The process's own table is the default.
class AtomTable {
public:
    virtual ~AtomTable() = default;
    // The name's atom, its count raised (add) or unchanged (find); 0 when there is none or the
    // table is full. name is not empty and at most kMaxAtomName bytes.
    virtual ATOM Add(const std::string& name) = 0;
    virtual ATOM Find(const std::string& name) = 0;
    // False when the atom is not in the table.
    virtual bool Name(ATOM atom, std::string* name) = 0;
    // Lowers the count, removing the atom at 0; false when the atom is not in the table.
    virtual bool Delete(ATOM atom) = 0;
    // The references held on all its atoms together (each atom's count).
    virtual unsigned References() = 0;
};

// Installs a table (null: the process's own); returns the previous one.
AtomTable* SetGlobalAtomTable(AtomTable* table);
// The references held on the string atoms of the table in force (every process's, on a desktop):
// a test compares them before and after, to see that nothing was left behind.
unsigned GlobalAtomReferences();
// Empties the process's own table (tests).
void ResetLocalAtomTable();
