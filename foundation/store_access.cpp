// Helpers over the keyed store (see store_access.h).
#include "foundation/store_access.h"

#include <cstdio>
#include <new>
#include <vector>

// Unknown codes keep their number in the text, so 9 gives "Unknown error 9".
std::string StoreErrorText(WORD code) {
    switch (code) {
        case STORE_ERR_FATAL:
            return "Fatal Error";
        case STORE_ERR_NOFILE:
            return "File Doesn't Exist";
        case STORE_ERR_NOTSTORE:
            return "No Database";
        case STORE_ERR_HANDLE:
            return "Bad Handle";
        case STORE_ERR_UNTITLED:
            return "Untitled Database";
        default:
            return "Unknown error " + std::to_string(code);
    }
}

bool StoreGetValue(HSTORE store, HSTORETABLE table, const std::string& key, DWORD index,
                   std::string* value, DWORD capacity) {
    // One buffer serves every call (the system has one thread): values are read often.
    static std::vector<char> buffer;
    try {
        // The buffer only grows, so a later call with a smaller capacity allocates nothing.
        if (buffer.size() < capacity) buffer.resize(capacity);
    } catch (const std::bad_alloc&) {
        return false;
    }
    DWORD size = capacity ? capacity : 1;
    BOOL found = FALSE;
    // On entry size is the room offered, afterwards the length of the value. A failed call and a
    // missing value both answer false and leave the caller's string alone.
    if (!STORERETRIEVE(store, table, key.c_str(), index, buffer.data(), &size, &found) || !found)
        return false;
    try {
        value->assign(buffer.data(), size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

DWORD StoreValueCount(HSTORE store, HSTORETABLE table, const std::string& key) {
    DWORD count = 0;
    return STORENUMENTRIES(store, table, key.c_str(), &count) ? count : 0;
}

// Five is the least number of digits, not the most: 42 gives "00042" and 123456 gives "123456".
std::string StoreEntryKey(DWORD n) {
    char text[16];
    std::snprintf(text, sizeof text, "%.5lu", static_cast<unsigned long>(n));
    return text;
}

std::string StoreTargetKey(DWORD n) {
    return StoreEntryKey(n) + "N";
}

// Reading stops after five characters, so "00042N" gives 42. A non-digit among them gives 0, as do
// "00000" and an empty value; a shorter "12" gives 12.
DWORD StoreEntryNumber(const std::string& value) {
    DWORD n = 0;
    for (size_t i = 0; i < 5 && i < value.size(); ++i) {
        if (value[i] < '0' || value[i] > '9') return 0;
        n = n * 10 + static_cast<DWORD>(value[i] - '0');
    }
    return n;
}
