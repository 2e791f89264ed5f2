/*
 * Turns names into 16-bit atoms and back. The calls that take a name or an atom settle integer
 * atoms first, by arithmetic alone, and pass only string atoms to the table in force: the
 * installed one, or else the process's own. The own table keeps two maps in step, upper-cased name
 * to atom and atom to spelling and count, so it can be searched from either side. An installed
 * table is borrowed: nothing here deletes it, so it must live as long as it is installed.
 */
#include "platform/kernel/atoms.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>

#include "platform/core/codepage.h"

namespace {

class LocalAtomTable : public AtomTable {
public:
    ATOM Add(const std::string& name) override {
        std::string key = AnsiUpperString(name);
        auto it = byName_.find(key);
        if (it != byName_.end()) {
            ++entries_[it->second].count;
            return it->second;
        }
        ATOM a = FreeValue();
        if (!a) return 0;
        byName_[key] = a;
        // Keeps the spelling of the first add; adding "ABC" after "Abc" only raises the count, and
        // Name still answers "Abc".
        entries_[a] = Entry{name, 1};
        return a;
    }
    ATOM Find(const std::string& name) override {
        auto it = byName_.find(AnsiUpperString(name));
        return it == byName_.end() ? 0 : it->second;
    }
    bool Name(ATOM atom, std::string* name) override {
        auto it = entries_.find(atom);
        if (it == entries_.end()) return false;
        *name = it->second.name;
        return true;
    }
    bool Delete(ATOM atom) override {
        auto it = entries_.find(atom);
        if (it == entries_.end()) return false;
        if (--it->second.count == 0) {
            // The name's entry goes first, because its key is made from the string that erasing
            // the atom's entry destroys.
            byName_.erase(AnsiUpperString(it->second.name));
            entries_.erase(it);
        }
        return true;
    }
    unsigned References() override {
        unsigned total = 0;
        for (const auto& [atom, entry] : entries_) total += entry.count;
        return total;
    }
    void Reset() {
        byName_.clear();
        entries_.clear();
    }

private:
    struct Entry {
        std::string name;
        unsigned count;
    };
    // Takes the lowest free value, so a deleted atom's number is given out again: with 0xC000 and
    // 0xC002 in use the next is 0xC001. The counter is wider than 16 bits so that it can pass
    // 0xFFFF and end the loop.
    ATOM FreeValue() const {
        for (unsigned v = 0xC000; v <= 0xFFFF; ++v)
            if (!entries_.count(static_cast<ATOM>(v))) return static_cast<ATOM>(v);
        return 0;
    }
    std::map<std::string, ATOM> byName_;
    std::map<ATOM, Entry> entries_;
};

LocalAtomTable& Local() {
    static LocalAtomTable table;
    return table;
}
AtomTable*& Current() {
    static AtomTable* table = nullptr;
    return table;
}
AtomTable& Table() {
    return Current() ? *Current() : Local();
}

// An integer atom given as MAKEINTATOM(n) or "#n"; 0 when name is a string atom's name.
bool IntegerAtom(LPCSTR name, ATOM* atom) {
    auto value = reinterpret_cast<std::uintptr_t>(name);
    // Such a pointer is a number, not an address, and must not be read through. Null falls in here
    // too and gives atom 0.
    if (value <= 0xFFFF) {
        *atom = value <= kMaxIntegerAtom ? static_cast<ATOM>(value) : 0;
        return true;
    }
    if (name[0] != '#') return false;
    unsigned long n = 0;
    const char* p = name + 1;
    if (!*p) return false;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        n = n * 10 + static_cast<unsigned>(*p - '0');
        // Tested after each digit, so n cannot overflow on a long run of digits. "#49152" is one
        // too many: it gives atom 0 and is not tried as a string, whereas "#12a" is an ordinary
        // name.
        if (n > kMaxIntegerAtom) {
            *atom = 0;
            return true;
        }
    }
    *atom = static_cast<ATOM>(n);
    return true;
}

bool ValidName(LPCSTR name) {
    return *name && std::strlen(name) <= kMaxAtomName;
}

}  // namespace

ATOM GlobalAddAtom(LPCSTR name) {
    ATOM a = 0;
    if (IntegerAtom(name, &a)) return a;
    return ValidName(name) ? Table().Add(name) : 0;
}

ATOM GlobalFindAtom(LPCSTR name) {
    ATOM a = 0;
    if (IntegerAtom(name, &a)) return a;
    return ValidName(name) ? Table().Find(name) : 0;
}

UINT GlobalGetAtomName(ATOM atom, LPSTR buffer, int size) {
    if (!buffer || size <= 0 || atom == 0) return 0;
    std::string name;
    if (atom <= kMaxIntegerAtom) {
        name = "#" + std::to_string(atom);
    } else if (!Table().Name(atom, &name)) {
        buffer[0] = 0;
        return 0;
    }
    // A short buffer cuts the name and the result counts what was copied, without the final zero:
    // "#123" with size 3 gives "#1" and 2.
    std::size_t n = std::min<std::size_t>(name.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = 0;
    return static_cast<UINT>(n);
}

ATOM GlobalDeleteAtom(ATOM atom) {
    if (atom <= kMaxIntegerAtom) return 0;
    return Table().Delete(atom) ? 0 : atom;
}

AtomTable* SetGlobalAtomTable(AtomTable* table) {
    AtomTable* previous = Current();
    // Only the pointer changes; atoms already added stay behind in the table that held them.
    Current() = table;
    return previous;
}

unsigned GlobalAtomReferences() {
    return Table().References();
}

void ResetLocalAtomTable() {
    Local().Reset();
}
