// The compiled resources and their duplicate checks: see model.h.
#include "tools/rc/model.h"

#include "platform/core/codepage.h"

namespace rc {

// A string table has one space of ids for the whole model, so a repeat in another STRINGTABLE
// block or script is refused too.
void Model::AddString(StringEntry entry) {
    auto found = strings_.find(entry.id);
    if (found != strings_.end()) {
        throw Error(entry.where, "string " + std::to_string(entry.id) + " already defined at " +
                                     found->second.where.ToString());
    }
    // Copied out so the key does not depend on an entry being moved from.
    UINT id = entry.id;
    strings_.emplace(id, std::move(entry));
}

void Model::AddResource(Resource resource) {
    for (const auto& r : resources_) {
        // Type counts as well: a menu and a dialog may both be 1. An id never equals a name.
        bool same = r.type == resource.type && r.name.IsId() == resource.name.IsId() &&
                    (r.name.IsId() ? r.name.id == resource.name.id
                                   : AnsiEqualNoCase(r.name.name, resource.name.name));
        if (same) {
            throw Error(resource.where, "resource " + resource.name.Describe() +
                                            " already defined at " + r.where.ToString());
        }
    }
    resources_.push_back(std::move(resource));
}

}  // namespace rc
