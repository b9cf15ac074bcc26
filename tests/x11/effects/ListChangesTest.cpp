#include "x11/support/X11Support.h"

#include "platform/x11/X11WindowServer.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <string>

namespace {

using platform::WindowInfo;
using platform::x11::X11WindowServer;
using platform::x11::XcbConnection;

// The window list remembers what clients said of themselves; every change they make later must
// show in the very next list, without the event loop running in between.
class FxListChanges : public fx::XServerTest {
protected:
    void SetUp() override {
        if (!setUpServer())
            return;
        ASSERT_TRUE(server.isAvailable());
    }
    std::optional<WindowInfo> entry(unsigned window) {
        for (const auto& info : server.windowList(platform::WindowListOptionOnScreenOnly)
                                    .value_or(std::vector<WindowInfo>{}))
            if (info.number == long(window))
                return info;
        return std::nullopt;
    }
    void setText(unsigned w, const char* property, const char* type, const std::string& text) {
        xcb_change_property(x->get(), XCB_PROP_MODE_REPLACE, w, x->atom(property), x->atom(type), 8,
                            text.size(), text.data());
        sync();
    }
    void setAtoms(unsigned w, const char* property, std::vector<const char*> names) {
        std::vector<xcb_atom_t> atoms;
        for (const char* name : names)
            atoms.push_back(x->atom(name));
        xcb_change_property(x->get(), XCB_PROP_MODE_REPLACE, w, x->atom(property), XCB_ATOM_ATOM,
                            32, atoms.size(), atoms.data());
        sync();
    }
    void remove(unsigned w, const char* property) {
        xcb_delete_property(x->get(), w, x->atom(property));
        sync();
    }

    X11WindowServer server;
};

TEST_F(FxListChanges, NamesTypesAndStatesChangedByTheClientShowInTheNextList) {
    fx::ChildWindow child({"fx-change", 200, 200, 300, 200});
    ASSERT_TRUE(child.started());
    const unsigned w = child.window();
    ASSERT_TRUE(fx::waitUntil([&] {
        auto e = entry(w);
        return e && e->name == "fx-change" && fx::topLevel(*x, w) != w;
    }));
    ASSERT_EQ(entry(w)->layer, 0);

    const struct {
        const char* label;
        std::function<void()> change;
        std::optional<std::string> name;
        long layer;
    } steps[] = {
        {"new UTF-8 name", [&] { setText(w, "_NET_WM_NAME", "UTF8_STRING", "renamed"); }, "renamed",
         0},
        {"only the old name left", [&] { remove(w, "_NET_WM_NAME"); }, "fx-change", 0},
        {"old name changed", [&] { setText(w, "WM_NAME", "STRING", "caf\xe9"); }, "caf\xc3\xa9", 0},
        {"kept above", [&] { setAtoms(w, "_NET_WM_STATE", {"_NET_WM_STATE_ABOVE"}); },
         "caf\xc3\xa9", X11WindowServer::FloatingLayer},
        {"no longer above", [&] { remove(w, "_NET_WM_STATE"); }, "caf\xc3\xa9", 0},
        {"a dock", [&] { setAtoms(w, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_DOCK"}); },
         "caf\xc3\xa9", X11WindowServer::DockLayer},
        {"no name at all", [&] { remove(w, "WM_NAME"); }, std::nullopt, X11WindowServer::DockLayer},
        {"named again", [&] { setText(w, "_NET_WM_NAME", "UTF8_STRING", "back"); }, "back",
         X11WindowServer::DockLayer},
    };
    for (const auto& step : steps) {
        entry(w); // remembered before the change
        step.change();
        const auto e = entry(w);
        ASSERT_TRUE(e) << step.label;
        EXPECT_EQ(e->name, step.name) << step.label;
        EXPECT_EQ(e->layer, step.layer) << step.label;
    }

    // Listed again under a new frame (the window manager lets it go and takes it back).
    xcb_unmap_window(x->get(), w);
    sync();
    ASSERT_TRUE(fx::waitUntil([&] { return !entry(w); }));
    setText(w, "_NET_WM_NAME", "UTF8_STRING", "remapped");
    xcb_map_window(x->get(), w);
    sync();
    ASSERT_TRUE(fx::waitUntil([&] {
        auto e = entry(w);
        return e && e->name == "remapped";
    }));
}

} // namespace
