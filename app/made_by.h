// An object made by installed services (build_services.h, publish_services.h): null when none are
// installed, and when they run out of memory, which the caller reports as it reports its own.
#pragma once

#include <new>

template <typename T, typename Services, typename Make>
T* MadeBy(Services* services, Make make) {
    if (!services) return nullptr;
    try {
        return make(*services);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
