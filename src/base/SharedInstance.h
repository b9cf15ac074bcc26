#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace platform {

// Registers a reset for a process-wide instance, so tests can start from a fresh one.
void registerSharedInstanceReset(std::function<void()> reset);
// Drops every process-wide instance created so far; the next shared() creates a new one.
void resetSharedInstancesForTesting();

// A lazily created process-wide instance, safe against concurrent first use.
// Usage: static T& shared() { return SharedInstance<T>::get(); }
template <class T> class SharedInstance {
public:
    static T& get() {
        State& s = state();
        std::lock_guard lock(s.mutex);
        if (!s.instance) {
            s.instance = std::make_unique<T>();
            if (!s.resetRegistered) {
                s.resetRegistered = true;
                registerSharedInstanceReset([] {
                    State& st = state();
                    std::unique_ptr<T> old;
                    {
                        std::lock_guard l(st.mutex);
                        old.swap(st.instance);
                        st.resetRegistered = false;
                    }
                });
            }
        }
        return *s.instance;
    }

private:
    struct State {
        std::mutex mutex;
        std::unique_ptr<T> instance;
        bool resetRegistered = false;
    };
    static State& state() {
        static State s;
        return s;
    }
};

} // namespace platform
