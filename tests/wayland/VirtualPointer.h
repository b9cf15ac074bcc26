#pragma once

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;

namespace wl {

// A mouse for the headless sway, which has none: a virtual pointer device of the test, on a
// connection of its own. Positions are in the layout's pixels over a width x height extent.
class VirtualPointer {
public:
    VirtualPointer();
    ~VirtualPointer();
    VirtualPointer(const VirtualPointer&) = delete;
    VirtualPointer& operator=(const VirtualPointer&) = delete;

    bool valid() const { return pointer_ != nullptr; }
    void moveTo(int x, int y, int width = 1280, int height = 800);
    // A press and release of the left button where the pointer is.
    void click();

    wl_seat* seat_ = nullptr;
    zwlr_virtual_pointer_manager_v1* manager_ = nullptr;

private:
    void finish();

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    zwlr_virtual_pointer_v1* pointer_ = nullptr;
    unsigned time_ = 1;
};

} // namespace wl
