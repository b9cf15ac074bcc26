// The outside world of bench/effects_cpu.sh: ordinary managed windows, and a pointer moved
// through XTEST (as a mouse would) at a steady rate.
//   fx_driver windows N        maps N plain windows and keeps them until killed
//   fx_driver move HZ          moves the pointer 3 px back and forth HZ times a second

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: fx_driver windows N | move HZ\n", stderr);
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fputs("fx_driver: no X server\n", stderr);
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const int n = std::max(1, std::atoi(argv[2]));
    if (std::strcmp(argv[1], "windows") == 0) {
        for (int i = 0; i < n; ++i) {
            const xcb_window_t w = xcb_generate_id(c);
            const uint32_t values[] = {screen->white_pixel};
            xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 20 + 15 * (i % 40),
                              20 + 10 * (i % 40), 400, 300, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                              XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, values);
            const std::string name = "fx-bench-" + std::to_string(i);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                                name.size(), name.data());
            xcb_map_window(c, w);
        }
        xcb_flush(c);
        std::puts("ready");
        std::fflush(stdout);
        // Holds the windows until killed (or the server goes).
        while (xcb_generic_event_t* e = xcb_wait_for_event(c))
            std::free(e);
        return 0;
    }
    const auto period = std::chrono::microseconds(1000000 / n);
    auto next = std::chrono::steady_clock::now();
    for (int step = 0;; ++step) {
        const int d = step % 2 ? -3 : 3;
        // Relative motion through XTEST, as a real pointer device reports it.
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 1, XCB_CURRENT_TIME, XCB_NONE, d, d, 0);
        xcb_flush(c);
        if (xcb_connection_has_error(c))
            return 0;
        next += period;
        std::this_thread::sleep_until(next);
    }
}
