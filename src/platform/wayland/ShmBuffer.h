#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

struct wl_shm;
struct wl_buffer;
class QImage;

namespace platform::wayland {

// One ARGB picture in shared memory that the compositor reads: the memory, its pool and its
// wl_buffer live and die together. busy() while the compositor may still read it.
class ShmBuffer {
public:
    // Empty (valid() false) when the memory cannot be had.
    ShmBuffer(wl_shm* shm, int width, int height);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    bool valid() const { return buffer_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }
    wl_buffer* buffer() const { return buffer_; }
    bool busy() const { return busy_; }
    // Marks it handed to the compositor (attached and committed).
    void markBusy() { busy_ = true; }
    // A picture over the memory, premultiplied ARGB as the compositor reads it.
    QImage image();
    // Called when the compositor lets go of it.
    std::function<void()> onReleased;

private:
    static void released(void* data, wl_buffer* buffer);

    int width_ = 0;
    int height_ = 0;
    std::size_t size_ = 0;
    void* memory_ = nullptr;
    wl_buffer* buffer_ = nullptr;
    bool busy_ = false;
};

} // namespace platform::wayland
