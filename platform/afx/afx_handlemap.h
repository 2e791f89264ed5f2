// The maps from handles to the framework objects that wrap them (windows, menus, GDI objects,
// DCs), for the framework's own files. A permanent entry is an object that owns or is attached
// to its handle; a temporary one is made by FromHandle for a handle that has none and is deleted
// at the next idle time. The maps are made on first use and never destroyed, so an object of
// static storage (destroyed after everything else at exit) can still leave them safely.
#pragma once

#include <map>
#include <memory>

#include "platform/core/wintypes.h"

namespace afx_internal {

template <typename Obj>
class HandleMap {
public:
    static HandleMap& Get() {
        static HandleMap* map = new HandleMap;
        return *map;
    }

    Obj* Permanent(WORD handle) const {
        auto it = permanent_.find(handle);
        return it == permanent_.end() ? nullptr : it->second;
    }
    bool HasPermanent(WORD handle) const { return permanent_.count(handle) != 0; }
    void SetPermanent(WORD handle, Obj* obj) { permanent_[handle] = obj; }
    // Removes the entry only when it is this object's.
    void RemovePermanent(WORD handle, const Obj* obj) {
        auto it = permanent_.find(handle);
        if (it != permanent_.end() && it->second == obj) permanent_.erase(it);
    }

    Obj* Temporary(WORD handle) const {
        auto it = temporary_.find(handle);
        return it == temporary_.end() ? nullptr : it->second.get();
    }
    // Takes ownership of a new temporary object for the handle.
    Obj* AddTemporary(WORD handle, std::unique_ptr<Obj> obj) {
        Obj* p = obj.get();
        temporary_[handle] = std::move(obj);
        return p;
    }
    // Deletes every temporary object; release lets each one go of its handle first, so that
    // deleting it does not destroy what it only wrapped.
    template <typename Release>
    void DeleteTemporaries(Release release) {
        auto temp = std::move(temporary_);
        temporary_.clear();
        for (auto& [h, obj] : temp) release(*obj);
    }

private:
    HandleMap() = default;
    std::map<WORD, Obj*> permanent_;
    std::map<WORD, std::unique_ptr<Obj>> temporary_;
};

}  // namespace afx_internal
