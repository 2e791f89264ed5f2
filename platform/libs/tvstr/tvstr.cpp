// The keyed store's calls over its in-memory content: store handles, tables, keys and values,
// with the last error of each store. The file is touched only by STOREOPENEX, STORESAVE and a
// mode-16 STORECLOSE (tvstr_file.cpp).
#include "platform/libs/tvstr/tvstr.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/kernel/dosfile.h"
#include "platform/libs/tvstr/tvstr_internal.h"

namespace {

using tvstr::Content;
using tvstr::Table;

// Keeps each store in memory under a 16-bit handle and carries out the table, key and value calls
// on it. A call resolves its store with Find and, for work on keys, its table with FindTable;
// failures leave their code in the store, and a later success does not clear it. STOREOPENEX or
// STORENEW has to succeed before the table calls can. Edits end in Changed, which discards the
// cached key order and sets the flag that makes a mode-16 STORECLOSE write the file.
struct Store {
    bool open = false;  // holds a store (opened or new)
    WORD mode = 0;      // 1 or 16 when opened from a file, 0 for a new store
    bool modified = false;
    std::string path;  // the file opened (modes 1 and 16)
    Content content;
    WORD lastError = 0;
    // The keys of one table in order, so that STOREKEYITEM over all keys is not quadratic;
    // dropped on every change of keys.
    HSTORETABLE orderTable = 0;
    std::vector<const std::string*> order;
};

struct Registry {
    std::map<HSTORE, std::unique_ptr<Store>> stores;
    HSTORE next = 1;
};

Registry& Reg() {
    static Registry registry;
    return registry;
}

Store* Find(HSTORE h) {
    auto it = Reg().stores.find(h);
    return it == Reg().stores.end() ? nullptr : it->second.get();
}

// The FALSE returned here also serves as the 0 handle of the calls that return an HSTORETABLE.
BOOL Fail(Store* s, WORD code) {
    s->lastError = code;
    return FALSE;
}

// The store and table of a call, or null with the store's error set to 4.
Table* FindTable(Store* s, HSTORETABLE t) {
    if (!s->open || t == 0 || t > s->content.tables.size()) {
        s->lastError = STORE_ERR_HANDLE;
        return nullptr;
    }
    // A table handle is its position plus one, so handle 1 is tables[0]. Tables are only appended,
    // so a handle stays good until the store is dropped, but this pointer does not outlive the
    // next STORECREATETABLE.
    return &s->content.tables[t - 1];
}

// Only recording checks the length: 127 bytes pass, 128 do not. The other calls look a longer key
// up and find nothing.
bool ValidKey(LPCSTR key) {
    return key && std::strlen(key) <= static_cast<size_t>(STORE_MAX_KEY);
}

// Call after every edit of keys or values. The cached order points into the key map, and
// orderTable 0 keeps those pointers from being used after a key is erased.
void Changed(Store* s) {
    s->modified = true;
    s->orderTable = 0;
}

// Leaves lastError alone, so a reason recorded earlier can still be read. Nothing is saved here;
// STORECLOSE writes before it calls this.
void Drop(Store* s) {
    s->orderTable = 0;
    s->open = false;
    s->mode = 0;
    s->modified = false;
    s->path.clear();
    s->content = Content();
}

}  // namespace

HSTORE STORECREATE() {
    Registry& r = Reg();
    // With 0xFFFF stores every non-zero handle is taken, and the search below would never end.
    if (r.stores.size() >= 0xFFFF) return 0;
    while (r.next == 0 || r.stores.count(r.next)) ++r.next;
    try {
        r.stores[r.next] = std::make_unique<Store>();
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // After handle 0xFFFF this wraps to 0, which the search in the next call skips.
    return r.next++;
}

BOOL STOREDESTROY(HSTORE store) {
    return Reg().stores.erase(store) ? TRUE : FALSE;
}

BOOL STOREOPENEX(HSTORE store, LPCSTR path, WORD mode) {
    Store* s = Find(store);
    if (!s) return FALSE;
    // Happens before the arguments are checked, so even a refused open leaves the object without a
    // store, and unsaved changes of the former one are gone.
    Drop(s);
    if (!path || !*path || (mode != STORE_MODE_READ && mode != STORE_MODE_CHANGE))
        return Fail(s, STORE_ERR_FATAL);
    if (mode == STORE_MODE_CHANGE) {
        // The changes will replace the file: one that may not be written is refused now.
        int handle = -1;
        // DOS errors 2, 3 and 15 are file not found, path not found and invalid drive; they count
        // as a missing file, anything else as fatal.
        if (unsigned err = _dos_open(path, _O_RDWR | SH_DENYNO, &handle))
            return Fail(s, err == 2 || err == 3 || err == 15 ? STORE_ERR_NOFILE : STORE_ERR_FATAL);
        _dos_close(handle);
    }
    // Loaded into a local first, so that a failure leaves the store closed and empty.
    Content content;
    if (WORD err = tvstr::LoadStoreFile(path, content)) return Fail(s, err);
    s->content = std::move(content);
    s->open = true;
    s->mode = mode;
    s->path = path;
    return TRUE;
}

BOOL STORENEW(HSTORE store) {
    Store* s = Find(store);
    if (!s) return FALSE;
    Drop(s);
    s->open = true;
    return TRUE;
}

// Neither the modified flag nor the store's own path changes here, so a store opened in mode 16
// still writes its changes to its own file at STORECLOSE.
BOOL STORESAVE(HSTORE store, LPCSTR path) {
    Store* s = Find(store);
    if (!s) return FALSE;
    if (!s->open) return Fail(s, STORE_ERR_HANDLE);
    if (!path || !*path) return Fail(s, STORE_ERR_UNTITLED);
    if (WORD err = tvstr::SaveStoreFile(path, s->content)) return Fail(s, err);
    return TRUE;
}

BOOL STORECLOSE(HSTORE store) {
    Store* s = Find(store);
    if (!s) return FALSE;
    if (!s->open) return Fail(s, STORE_ERR_HANDLE);
    // Held in a local until after Drop: the store ends closed either way, and changes that could
    // not be written are discarded. A store from STORENEW has mode 0 and is not written here.
    WORD err = 0;
    if (s->mode == STORE_MODE_CHANGE && s->modified)
        err = tvstr::SaveStoreFile(s->path.c_str(), s->content);
    Drop(s);
    return err ? Fail(s, err) : TRUE;
}

HSTORETABLE STORECREATETABLE(HSTORE store, LPCSTR name, DWORD sizeHint) {
    Store* s = Find(store);
    if (!s) return 0;
    if (!s->open) return Fail(s, STORE_ERR_HANDLE);
    // The limit keeps the returned size within a WORD; one more table would turn the handle into
    // 0.
    if (!name || s->content.tables.size() >= 0xFFFF) return Fail(s, STORE_ERR_FATAL);
    for (const Table& t : s->content.tables)
        if (t.name == name) return Fail(s, STORE_ERR_FATAL);
    try {
        Table t;
        t.name = name;
        t.sizeHint = sizeHint;
        s->content.tables.push_back(std::move(t));
    } catch (const std::bad_alloc&) {
        return Fail(s, STORE_ERR_FATAL);
    }
    Changed(s);
    // The size after the append is the new table's handle: the third table gets 3.
    return static_cast<HSTORETABLE>(s->content.tables.size());
}

HSTORETABLE STOREGETTABLEHANDLE(HSTORE store, LPCSTR name) {
    Store* s = Find(store);
    if (!s) return 0;
    if (!s->open) return Fail(s, STORE_ERR_HANDLE);
    if (!name) return Fail(s, STORE_ERR_FATAL);
    for (size_t i = 0; i < s->content.tables.size(); ++i)
        if (s->content.tables[i].name == name) return static_cast<HSTORETABLE>(i + 1);
    return Fail(s, STORE_ERR_FATAL);
}

BOOL STORERECORDSTRING(HSTORE store, HSTORETABLE table, LPCSTR key, LPCSTR value) {
    Store* s = Find(store);
    if (!s) return FALSE;
    Table* t = FindTable(s, table);
    if (!t) return FALSE;
    if (!ValidKey(key) || !value) return Fail(s, STORE_ERR_FATAL);
    try {
        t->keys[key].push_back(value);
    } catch (const std::bad_alloc&) {
        return Fail(s, STORE_ERR_FATAL);
    }
    Changed(s);
    return TRUE;
}

BOOL STOREREMOVESTRING(HSTORE store, HSTORETABLE table, LPCSTR key, LPCSTR value) {
    Store* s = Find(store);
    if (!s) return FALSE;
    Table* t = FindTable(s, table);
    if (!t) return FALSE;
    if (!key || !value) return Fail(s, STORE_ERR_FATAL);
    auto it = t->keys.find(key);
    if (it == t->keys.end()) return Fail(s, STORE_ERR_FATAL);
    for (auto v = it->second.begin(); v != it->second.end(); ++v) {
        if (*v == value) {
            it->second.erase(v);
            // A key may not stay behind with an empty list, or STOREKEYCOUNT and STOREKEYITEM
            // would still report it. Both erases invalidate iterators, hence the return straight
            // after.
            if (it->second.empty()) t->keys.erase(it);
            Changed(s);
            return TRUE;
        }
    }
    return Fail(s, STORE_ERR_FATAL);
}

BOOL STOREREMOVEALLOBJECTS(HSTORE store, HSTORETABLE table, LPCSTR key) {
    Store* s = Find(store);
    if (!s) return FALSE;
    Table* t = FindTable(s, table);
    if (!t) return FALSE;
    if (!key) return Fail(s, STORE_ERR_FATAL);
    // Removing a missing key does not mark the store modified, so it causes no write at close.
    if (t->keys.erase(key)) Changed(s);
    return TRUE;
}

BOOL STORENUMENTRIES(HSTORE store, HSTORETABLE table, LPCSTR key, DWORD* count) {
    Store* s = Find(store);
    if (!s) return FALSE;
    Table* t = FindTable(s, table);
    if (!t) return FALSE;
    if (!key || !count) return Fail(s, STORE_ERR_FATAL);
    auto it = t->keys.find(key);
    *count = it == t->keys.end() ? 0 : static_cast<DWORD>(it->second.size());
    return TRUE;
}

BOOL STORERETRIEVE(HSTORE store, HSTORETABLE table, LPCSTR key, DWORD index, LPSTR buffer,
                   DWORD* size, BOOL* found) {
    Store* s = Find(store);
    if (!s) return FALSE;
    Table* t = FindTable(s, table);
    if (!t) return FALSE;
    // A capacity of 0 must be refused, since *size - 1 below would wrap to a huge count.
    if (!key || !buffer || !size || *size == 0 || !found) return Fail(s, STORE_ERR_FATAL);
    *found = FALSE;
    auto it = t->keys.find(key);
    if (it == t->keys.end() || index >= it->second.size()) {
        buffer[0] = '\0';
        *size = 0;
        return TRUE;
    }
    const std::string& value = it->second[index];
    // A value that is too long is cut without an error: "abcdefg" with capacity 5 gives "abcd" and
    // *size 4.
    const size_t n = std::min<size_t>(value.size(), *size - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    *size = static_cast<DWORD>(n);
    *found = TRUE;
    return TRUE;
}

BOOL STOREKEYCOUNT(HSTORE store, HSTORETABLE table, DWORD* count) {
    Store* s = Find(store);
    if (!s) return FALSE;
    Table* t = FindTable(s, table);
    if (!t) return FALSE;
    if (!count) return Fail(s, STORE_ERR_FATAL);
    *count = static_cast<DWORD>(t->keys.size());
    return TRUE;
}

BOOL STOREKEYITEM(HSTORE store, HSTORETABLE table, DWORD index, LPSTR buffer, WORD size) {
    Store* s = Find(store);
    if (!s) return FALSE;
    Table* t = FindTable(s, table);
    if (!t) return FALSE;
    if (!buffer || size == 0 || index >= t->keys.size()) return Fail(s, STORE_ERR_FATAL);
    // Stepping through one table builds the order once and then indexes it; switching between two
    // tables rebuilds it at each switch.
    if (s->orderTable != table) {
        try {
            s->order.clear();
            // Addresses of std::map keys survive inserts and the erasing of other keys, so
            // pointers suffice instead of copies.
            for (const auto& entry : t->keys) s->order.push_back(&entry.first);
        } catch (const std::bad_alloc&) {
            return Fail(s, STORE_ERR_FATAL);
        }
        s->orderTable = table;
    }
    const std::string& key = *s->order[index];
    const size_t n = std::min<size_t>(key.size(), size - 1u);
    std::memcpy(buffer, key.data(), n);
    buffer[n] = '\0';
    return TRUE;
}

WORD STOREGETLASTERROR(HSTORE store) {
    Store* s = Find(store);
    return s ? s->lastError : STORE_ERR_HANDLE;
}
