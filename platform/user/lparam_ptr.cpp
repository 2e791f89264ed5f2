// The table behind pointer tokens (see lparam_ptr.h). Tokens are slot numbers with a fixed high
// pattern so that a small integer is never mistaken for one; freed slots are reused last-in first.
#include "platform/user/lparam_ptr.h"

#include <unordered_map>
#include <vector>

namespace {

// Maps pointers to 32-bit tokens and back through one shared table. A token is the base pattern
// combined with a slot index, and the reverse map from pointer to slot lets repeated requests
// share a slot and raise its hold count.
constexpr LPARAM kTokenBase = 0x5A000000;
constexpr std::size_t kMaxSlots = 0x00FFFFFF;

// A slot with holds 0 is free, and its index waits in the free list.
struct Slot {
    const void* ptr = nullptr;
    unsigned holds = 0;
};

struct Table {
    std::vector<Slot> slots;
    std::vector<std::size_t> free;
    std::unordered_map<const void*, std::size_t> byPtr;
};

Table& TheTable() {
    static Table table;
    return table;
}

bool SlotOf(LPARAM token, std::size_t& index) {
    // Checks the high byte before the index, so ordinary small values are rejected without
    // touching the table.
    if ((token & 0xFF000000) != kTokenBase) return false;
    index = static_cast<std::size_t>(token & 0x00FFFFFF);
    Table& t = TheTable();
    return index < t.slots.size() && t.slots[index].holds != 0;
}

}  // namespace

LPARAM PtrToLParam(const void* p) {
    if (!p) return 0;
    Table& t = TheTable();
    auto it = t.byPtr.find(p);
    if (it != t.byPtr.end()) {
        ++t.slots[it->second].holds;
        return kTokenBase | static_cast<LPARAM>(it->second);
    }
    std::size_t index;
    if (!t.free.empty()) {
        index = t.free.back();
        t.free.pop_back();
    } else {
        // A full table gives 0, the same value as for a null pointer.
        if (t.slots.size() >= kMaxSlots) return 0;
        index = t.slots.size();
        t.slots.emplace_back();
    }
    t.slots[index] = Slot{p, 1};
    t.byPtr[p] = index;
    return kTokenBase | static_cast<LPARAM>(index);
}

void ReleaseLParam(LPARAM token) {
    std::size_t index;
    if (!SlotOf(token, index)) return;
    Table& t = TheTable();
    Slot& s = t.slots[index];
    if (--s.holds == 0) {
        t.byPtr.erase(s.ptr);
        s.ptr = nullptr;
        // The index can be handed out again, so a token kept past its last release may later name
        // another pointer.
        t.free.push_back(index);
    }
}

void* LParamToVoidPtr(LPARAM token) {
    std::size_t index;
    if (!SlotOf(token, index)) return nullptr;
    return const_cast<void*>(TheTable().slots[index].ptr);
}
