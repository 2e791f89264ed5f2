// What a compilation produces: the string table and the resources, each with the place it was
// defined so that a duplicate can name both. Statement parsers add to it; the writer reads it.
// Every resource kind is bytes under a numeric type and a name (an id or a string).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/core/wintypes.h"
#include "tools/rc/source.h"

namespace rc {

// Resource types, by their Windows ids.
constexpr WORD kTypeCursor = 1;
constexpr WORD kTypeBitmap = 2;
constexpr WORD kTypeIcon = 3;
constexpr WORD kTypeMenu = 4;
constexpr WORD kTypeDialog = 5;
constexpr WORD kTypeAccelerator = 9;
constexpr WORD kTypeRcData = 10;
constexpr WORD kTypeVersion = 16;

struct ResourceName {
    WORD id = 0;       // when name is empty
    std::string name;  // as written; looked up without case

    bool IsId() const { return name.empty(); }
    std::string Describe() const { return IsId() ? std::to_string(id) : name; }
};

struct StringEntry {
    UINT id = 0;
    std::string text;  // Windows-1252
    Location where;
};

struct Resource {
    WORD type = 0;
    ResourceName name;
    std::string data;
    Location where;
};

class Model {
public:
    // Both fail with the place of the first definition when the id or name is taken.
    void AddString(StringEntry entry);
    void AddResource(Resource resource);

    // The strings by id; the resources in the order they were defined.
    const std::map<UINT, StringEntry>& Strings() const { return strings_; }
    const std::vector<Resource>& Resources() const { return resources_; }

private:
    std::map<UINT, StringEntry> strings_;
    std::vector<Resource> resources_;
};

}  // namespace rc
