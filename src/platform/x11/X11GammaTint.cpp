#include "platform/x11/X11GammaTint.h"

#include "platform/x11/XcbConnection.h"

#include <xcb/randr.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform::x11 {

namespace {

// The CRTC of the primary output, else the first CRTC that drives an output.
xcb_randr_crtc_t mainCrtc(XcbConnection& c) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c.get(), &xcb_randr_id);
    if (!ext || !ext->present)
        return 0;
    auto primary = c.wait<xcb_randr_get_output_primary_reply>(
        c.send(xcb_randr_get_output_primary(c.get(), c.root())));
    auto resources = c.wait<xcb_randr_get_screen_resources_current_reply>(
        c.send(xcb_randr_get_screen_resources_current(c.get(), c.root())));
    if (!resources)
        return 0;
    const xcb_randr_output_t* outputs =
        xcb_randr_get_screen_resources_current_outputs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    std::vector<xcb_randr_output_t> order;
    if (primary && primary->output)
        order.push_back(primary->output);
    order.insert(order.end(), outputs, outputs + count);
    for (xcb_randr_output_t output : order) {
        auto info = c.wait<xcb_randr_get_output_info_reply>(
            c.send(xcb_randr_get_output_info(c.get(), output, resources->config_timestamp)));
        if (info && info->crtc)
            return info->crtc;
    }
    return 0;
}

void restoreAtExit() {
    X11GammaTint::shared().restore();
}

} // namespace

X11GammaTint& X11GammaTint::shared() {
    static X11GammaTint* instance = [] {
        auto* tint = new X11GammaTint();
        std::atexit(restoreAtExit);
        return tint;
    }();
    return *instance;
}

X11GammaTint::~X11GammaTint() {
    restore();
}

bool X11GammaTint::open() {
    if (connection_ && !xcb_connection_has_error(connection_->get()) && crtc_)
        return true;
    connection_ = XcbConnection::open();
    crtc_ = 0;
    if (!connection_)
        return false;
    crtc_ = mainCrtc(*connection_);
    return crtc_ != 0;
}

bool X11GammaTint::apply(Color tint) {
    if (!open())
        return false;
    XcbConnection& c = *connection_;
    if (!applied_) {
        auto ramps = c.wait<xcb_randr_get_crtc_gamma_reply>(
            c.send(xcb_randr_get_crtc_gamma(c.get(), crtc_)));
        if (!ramps || ramps->size == 0)
            return false;
        const int n = ramps->size;
        red_.assign(xcb_randr_get_crtc_gamma_red(ramps.get()),
                    xcb_randr_get_crtc_gamma_red(ramps.get()) + n);
        green_.assign(xcb_randr_get_crtc_gamma_green(ramps.get()),
                      xcb_randr_get_crtc_gamma_green(ramps.get()) + n);
        blue_.assign(xcb_randr_get_crtc_gamma_blue(ramps.get()),
                     xcb_randr_get_crtc_gamma_blue(ramps.get()) + n);
    }
    auto r = blendRamp(red_, tint.red, tint.alpha);
    auto g = blendRamp(green_, tint.green, tint.alpha);
    auto b = blendRamp(blue_, tint.blue, tint.alpha);
    auto check =
        xcb_request_check(c.get(), xcb_randr_set_crtc_gamma_checked(c.get(), crtc_, r.size(),
                                                                    r.data(), g.data(), b.data()));
    if (check) {
        std::free(check);
        return false;
    }
    applied_ = true;
    sent_ = {std::move(r), std::move(g), std::move(b)};
    return true;
}

std::vector<std::uint16_t> X11GammaTint::blendRamp(const std::vector<std::uint16_t>& original,
                                                   double channel, double alpha) {
    const double a = std::clamp(alpha, 0.0, 1.0);
    const double target = std::clamp(channel, 0.0, 1.0) * 65535.0;
    std::vector<std::uint16_t> out(original.size());
    for (size_t i = 0; i < original.size(); ++i)
        out[i] = static_cast<std::uint16_t>(std::lround(original[i] * (1 - a) + target * a));
    return out;
}

void X11GammaTint::restore() {
    if (!applied_ || !connection_)
        return;
    applied_ = false;
    sent_ = {red_, green_, blue_};
    XcbConnection& c = *connection_;
    xcb_randr_set_crtc_gamma(c.get(), crtc_, red_.size(), red_.data(), green_.data(), blue_.data());
    xcb_flush(c.get());
    // Wait until the server has it, so the ramps are back even when the process ends next.
    free(xcb_get_input_focus_reply(c.get(), xcb_get_input_focus(c.get()), nullptr));
}

} // namespace platform::x11
