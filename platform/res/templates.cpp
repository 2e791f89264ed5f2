// Decoding of dialog, menu and accelerator resources into their in-memory forms (templates.h).
// Each resource is decoded once, on first load, and kept for the run, keyed by its bytes (the
// compiled data never moves), so every load of one resource returns the same object.
#include "platform/res/templates.h"

#include <map>
#include <memory>

#include "platform/res/resource.h"
#include "platform/res/template_codec.h"

namespace {

template <typename T, bool (*Decode)(const char*, std::size_t, T*)>
const T* Load(HINSTANCE inst, LPCSTR name, LPCSTR type) {
    static std::map<const void*, std::unique_ptr<T>> cache;
    HRSRC res = FindResource(inst, name, type);
    if (!res) return nullptr;
    const void* data = LockResource(LoadResource(inst, res));
    if (!data) return nullptr;
    auto found = cache.find(data);
    if (found != cache.end()) return found->second.get();
    auto decoded = std::make_unique<T>();
    if (!Decode(static_cast<const char*>(data), SizeofResource(inst, res), decoded.get()))
        return nullptr;
    return cache.emplace(data, std::move(decoded)).first->second.get();
}

}  // namespace

const DialogTemplate* LoadDialogTemplate(HINSTANCE inst, LPCSTR nameOrId) {
    return Load<DialogTemplate, qvres::DecodeDialog>(inst, nameOrId, RT_DIALOG);
}

const MenuTemplate* LoadMenuTemplate(HINSTANCE inst, LPCSTR nameOrId) {
    return Load<MenuTemplate, qvres::DecodeMenu>(inst, nameOrId, RT_MENU);
}

const AcceleratorTemplate* LoadAcceleratorTemplate(HINSTANCE inst, LPCSTR nameOrId) {
    return Load<AcceleratorTemplate, qvres::DecodeAccelerators>(inst, nameOrId, RT_ACCELERATOR);
}
