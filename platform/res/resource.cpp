// The run-time lookup of resources (resource.h) over the tables the generated files register
// (res_table.h). The program has one module: every instance handle means it. A resource handle
// (HRSRC) and its loaded form (HGLOBAL) are both the resource's index in the lookup plus one; the
// data is constant and lives for the whole run, so locking, unlocking and freeing change nothing.
#include "platform/res/resource.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>

#include "platform/core/codepage.h"
#include "platform/res/res_table.h"

namespace {

// Any value would do; one of 32 or more never reads as a load-failure code.
constexpr WORD kProgramInstance = 0x0100;

struct DataKey {
    WORD type;
    WORD id;
    std::string upperName;  // empty for an id
    auto operator<=>(const DataKey&) const = default;
};

struct Lookup {
    std::vector<const qvres::ResourceTable*> tables;
    std::map<UINT, std::pair<const qvres::StringResource*, const qvres::ResourceTable*>> strings;
    std::map<DataKey, std::size_t> index;  // into resources
    std::vector<std::pair<const qvres::DataResource*, const qvres::ResourceTable*>> resources;
};

// Built on first use: the generated files register from static initializers of other files.
Lookup& TheLookup() {
    static Lookup lookup;
    return lookup;
}

[[noreturn]] void Clash(const char* what, const qvres::ResourceTable* a,
                        const qvres::ResourceTable* b) {
    std::fprintf(stderr, "resources: %s is defined by both %s and %s\n", what, a->name, b->name);
    std::abort();
}

DataKey KeyOf(WORD type, LPCSTR name) {
    if (IS_INTRESOURCE(name))
        return DataKey{type, static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name)), {}};
    return DataKey{type, 0, AnsiUpperString(name)};
}

// Resource handles live in their own range above every global-memory handle, so a resource
// handle can never be mistaken for a memory block or the other way round.
constexpr WORD kFirstResourceHandle = 0xF000;

const qvres::DataResource* FromHandle(WORD h) {
    const Lookup& lookup = TheLookup();
    if (h < kFirstResourceHandle ||
        static_cast<std::size_t>(h - kFirstResourceHandle) >= lookup.resources.size())
        return nullptr;
    return lookup.resources[h - kFirstResourceHandle].first;
}

}  // namespace

namespace qvres {

bool RegisterResourceTable(const ResourceTable* table) {
    Lookup& lookup = TheLookup();
    for (const auto* t : lookup.tables) {
        if (t == table) return true;
    }
    lookup.tables.push_back(table);
    for (std::size_t i = 0; i < table->stringCount; ++i) {
        const StringResource& s = table->strings[i];
        auto [at, added] = lookup.strings.emplace(s.id, std::make_pair(&s, table));
        if (!added) Clash(("string " + std::to_string(s.id)).c_str(), at->second.second, table);
    }
    for (std::size_t i = 0; i < table->resourceCount; ++i) {
        const DataResource& r = table->resources[i];
        DataKey key = KeyOf(r.type, r.name ? r.name : MAKEINTRESOURCE(r.id));
        auto [at, added] = lookup.index.emplace(key, lookup.resources.size());
        if (!added) {
            std::string what = "resource " + (r.name ? std::string(r.name) : std::to_string(r.id));
            Clash(what.c_str(), lookup.resources[at->second].second, table);
        }
        if (lookup.resources.size() >= 0xFFFF) {
            std::fprintf(stderr, "resources: more than 65535 resources\n");
            std::abort();
        }
        lookup.resources.emplace_back(&r, table);
    }
    return true;
}

const std::vector<const ResourceTable*>& RegisteredResourceTables() {
    return TheLookup().tables;
}

}  // namespace qvres

HINSTANCE GetProgramInstance() {
    return HandleFromWord<HINSTANCE>(kProgramInstance);
}

int LoadString(HINSTANCE, UINT id, LPSTR buffer, int max) {
    if (!buffer || max <= 0) return 0;
    const Lookup& lookup = TheLookup();
    auto found = lookup.strings.find(id);
    if (found == lookup.strings.end()) {
        buffer[0] = '\0';
        return 0;
    }
    const qvres::StringResource* s = found->second.first;
    int length = static_cast<int>(s->length) < max - 1 ? static_cast<int>(s->length) : max - 1;
    std::memcpy(buffer, s->text, static_cast<std::size_t>(length));
    buffer[length] = '\0';
    return length;
}

// Only numeric types exist so far; a named type finds nothing. String tables are not resources
// of type RT_STRING here: LoadString reads them.
HRSRC FindResource(HINSTANCE, LPCSTR name, LPCSTR type) {
    if (!name || !type || !IS_INTRESOURCE(type)) return nullptr;
    WORD typeId = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(type));
    const Lookup& lookup = TheLookup();
    auto found = lookup.index.find(KeyOf(typeId, name));
    if (found == lookup.index.end()) return nullptr;
    if (found->second >= 0x10000u - kFirstResourceHandle) return nullptr;
    return HandleFromWord<HRSRC>(static_cast<WORD>(kFirstResourceHandle + found->second));
}

HGLOBAL LoadResource(HINSTANCE, HRSRC res) {
    WORD h = WordFromHandle(res);
    return FromHandle(h) ? HandleFromWord<HGLOBAL>(h) : nullptr;
}

const void* LockResource(HGLOBAL mem) {
    const qvres::DataResource* r = FromHandle(WordFromHandle(mem));
    return r ? r->data : nullptr;
}

// FALSE: the resource is not locked any more (it never needs to be).
BOOL UnlockResource(HGLOBAL) {
    return FALSE;
}

// FALSE on success, as Windows answers; TRUE for a handle that is no resource.
BOOL FreeResource(HGLOBAL mem) {
    return FromHandle(WordFromHandle(mem)) ? FALSE : TRUE;
}

DWORD SizeofResource(HINSTANCE, HRSRC res) {
    const qvres::DataResource* r = FromHandle(WordFromHandle(res));
    return r ? r->size : 0;
}
