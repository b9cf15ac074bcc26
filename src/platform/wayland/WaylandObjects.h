#pragma once

#include <memory>

struct wl_proxy;

namespace platform::wayland {

// Owns one protocol object and sends its destructor request (or frees it locally) when dropped.
template <class T, void (*Destroy)(T*)> struct ProxyDeleter {
    void operator()(T* object) const {
        if (object)
            Destroy(object);
    }
};
template <class T, void (*Destroy)(T*)> using Owned = std::unique_ptr<T, ProxyDeleter<T, Destroy>>;

} // namespace platform::wayland
