#include "platform/wayland/ShmBuffer.h"

#include <QImage>

#include <wayland-client.h>

#include <sys/mman.h>
#include <unistd.h>

namespace platform::wayland {

ShmBuffer::ShmBuffer(wl_shm* shm, int width, int height) : width_(width), height_(height) {
    if (!shm || width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return;
    const int stride = width * 4;
    size_ = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    const int fd = memfd_create("tolvane-shm", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return;
    if (ftruncate(fd, static_cast<off_t>(size_)) != 0) {
        close(fd);
        return;
    }
    memory_ = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory_ == MAP_FAILED) {
        memory_ = nullptr;
        close(fd);
        return;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(size_));
    buffer_ = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_ARGB8888);
    // The buffer keeps the memory it was made from; the pool and the descriptor are not needed.
    wl_shm_pool_destroy(pool);
    close(fd);
    static const wl_buffer_listener listener{&ShmBuffer::released};
    wl_buffer_add_listener(buffer_, &listener, this);
}

ShmBuffer::~ShmBuffer() {
    if (buffer_)
        wl_buffer_destroy(buffer_);
    if (memory_)
        munmap(memory_, size_);
}

void ShmBuffer::released(void* data, wl_buffer*) {
    auto* self = static_cast<ShmBuffer*>(data);
    self->busy_ = false;
    if (self->onReleased)
        self->onReleased();
}

QImage ShmBuffer::image() {
    if (!memory_)
        return {};
    return QImage(static_cast<uchar*>(memory_), width_, height_, width_ * 4,
                  QImage::Format_ARGB32_Premultiplied);
}

} // namespace platform::wayland
