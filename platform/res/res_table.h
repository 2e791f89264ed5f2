// The layout of the resource tables tools/rc generates, and their registration: each generated
// file registers its one table from a static initializer, before main runs, and the lookup in
// resource.h searches every table registered. Not for the system's code, which uses resource.h.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/core/wintypes.h"

namespace qvres {

struct StringResource {
    UINT id;
    const char* text;  // Windows-1252, length bytes
    UINT length;
};

struct DataResource {
    WORD type;         // RT_ id
    WORD id;           // when name is null
    const char* name;  // matched without case
    const char* data;
    DWORD size;
};

struct ResourceTable {
    const char* name;  // the resource library it came from (res_errors ...)
    const StringResource* strings;
    std::size_t stringCount;
    const DataResource* resources;
    std::size_t resourceCount;
};

// Adds the table (which must outlive the program) to the lookup; returns true. A string id or a
// resource that another table already defines is a build fault: the program stops at start-up,
// naming both tables, rather than pick one of them by link order.
bool RegisterResourceTable(const ResourceTable* table);

// The tables registered so far, in registration order.
const std::vector<const ResourceTable*>& RegisteredResourceTables();

}  // namespace qvres
