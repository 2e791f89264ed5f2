// The framework's object class and its class records. CObject is a plain base with a virtual
// destructor, so that the framework can hold any of its objects and test their kind with
// dynamic_cast. A class record (RUNTIME_CLASS) knows how to make an object of its class: the
// document template makes its document, frame and view that way. No class names are kept at run
// time.
#pragma once

#include <cstdint>
#include <new>

class CObject {
public:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
    virtual ~CObject() = default;
};

struct CRuntimeClass {
    CObject* (*m_pfnCreateObject)();
    // A new object of the class, or null when it cannot be made.
    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
};

template <typename T>
const CRuntimeClass* AfxRuntimeClassOf() {
    static const CRuntimeClass record{[]() -> CObject* {
        try {
            return new T;
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }};
    return &record;
}

#define RUNTIME_CLASS(T) (AfxRuntimeClassOf<T>())

// Whether an object pointer is null, read through an integer so that the compiler keeps the test
// inside the framework's GetSafe... members, which callers may reach through a null object.
inline bool AfxIsNullObject(const void* p) {
    const volatile std::uintptr_t v = reinterpret_cast<std::uintptr_t>(p);
    return v == 0;
}
