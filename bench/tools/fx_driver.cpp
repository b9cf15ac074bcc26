// The outside world of bench/effects_cpu.sh: ordinary managed windows, and a pointer moved
// through XTEST (as a mouse would) at a steady rate.
//   fx_driver windows N        maps N plain windows and keeps them until killed
//   fx_driver move HZ          moves the pointer 3 px back and forth HZ times a second
//   fx_driver follow SIDE      the least any program can do to keep a SIDE x SIDE translucent
//                              window centred on the pointer: at each raw motion event, one
//                              pointer query and one move (the floor for a pointer ring)

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

int follow(xcb_connection_t* c, xcb_screen_t* screen, int side) {
    xcb_visualid_t visual = 0;
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem && !visual; xcb_depth_next(&d))
        if (d.data->depth == 32 && d.data->visuals_len > 0)
            visual = xcb_depth_visuals_iterator(d.data).data->visual_id;
    if (!visual) {
        std::fputs("fx_driver: no 32-bit visual\n", stderr);
        return 1;
    }
    const xcb_colormap_t colormap = xcb_generate_id(c);
    xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, colormap, screen->root, visual);
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t values[] = {0, 0, 1, colormap};
    xcb_create_window(
        c, 32, w, screen->root, 0, 0, side, side, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
        XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_COLORMAP,
        values);
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, w, 0,
                         0, 0, nullptr);
    xcb_map_window(c, w);
    std::free(xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 0), nullptr));
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } select{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_MOTION};
    xcb_input_xi_select_events(c, screen->root, 1, &select.head);
    xcb_flush(c);
    while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
        std::free(e);
        while ((e = xcb_poll_for_queued_event(c)))
            std::free(e);
        xcb_query_pointer_reply_t* p =
            xcb_query_pointer_reply(c, xcb_query_pointer(c, screen->root), nullptr);
        if (!p)
            break;
        const uint32_t place[] = {uint32_t(p->root_x - side / 2), uint32_t(p->root_y - side / 2),
                                  XCB_STACK_MODE_ABOVE};
        std::free(p);
        xcb_configure_window(
            c, w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_STACK_MODE, place);
        xcb_flush(c);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: fx_driver windows N | move HZ | follow SIDE\n", stderr);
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
    if (std::strcmp(argv[1], "follow") == 0)
        return follow(c, screen, n);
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
