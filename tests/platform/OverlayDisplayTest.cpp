// Which display the overlay gets at start. (On the desktops themselves: tests/e2e/wayland_test.sh.)

#include <gtest/gtest.h>

#include <optional>

#include <QWidget>
#include <QWindow>

#include "platform/OverlayDisplay.h"
#ifdef ZANDREL_LAYER_SHELL
#include "platform/wayland/LayerShellDisplay.h"
#endif

namespace zandrel {
namespace {

TEST(OverlayDisplay, ALayerShellIsAskedForInAWaylandSessionUnlessTheUserChoseWindows)
{
    struct Case {
        const char* what;
        OverlayDisplayEnvironment environment;
        bool wanted;
    };
    const Case cases[] = {
        {"X11", {"", "x11", ""}, false},
        {"nothing said", {"", "", ""}, false},
        {"a Wayland session", {"wayland-0", "wayland", ""}, true},
        {"a Wayland display without a session type", {"wayland-1", "", ""}, true},
        {"a Wayland session type without a display name", {"", "wayland", ""}, true},
        {"the user chose windows", {"wayland-0", "wayland", "window"}, false},
        {"the user chose the layer shell on X11", {"", "x11", "layer-shell"}, true},
        {"a choice that means nothing", {"wayland-0", "wayland", "bogus"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WantsLayerShell(c.environment), c.wanted);
    }
}

// Where no compositor answers, the overlay is a window, as on X11, and shows itself.
TEST(OverlayDisplay, WithoutACompositorTheOverlayIsAWindow)
{
    QWidget overlay;
    QWidget handle;
    qputenv("WAYLAND_DISPLAY", "zandrel-test-no-such-compositor");
    const auto display =
        ChooseOverlayDisplay(overlay, handle, {"zandrel-test-no-such-compositor", "wayland", "layer-shell"});
    qunsetenv("WAYLAND_DISPLAY");
    ASSERT_TRUE(display);
    EXPECT_EQ(display->Name(), QStringLiteral("windows"));
    EXPECT_FALSE(overlay.testAttribute(Qt::WA_DontShowOnScreen));
    EXPECT_FALSE(handle.testAttribute(Qt::WA_DontShowOnScreen));
}

#ifdef ZANDREL_LAYER_SHELL
// On a layer surface, the compositor sends presses only where the surface's input region is: while
// the overlay is locked, its handle's place alone (nothing while the handle is hidden), so that a
// click anywhere else reaches the game below; unlocked, the whole surface. (On the desktops
// themselves: a click through in tests/e2e/wayland_test.sh.)
TEST(LayerShellInput, LockedOnlyTheHandleTakesPresses)
{
    QWidget overlay;
    QWidget handle;
    for (QWidget* widget : {&overlay, &handle})
        widget->setAttribute(Qt::WA_DontShowOnScreen);  // as on the layer surface
    overlay.setGeometry(600, 40, 400, 300);
    handle.setGeometry(957, 45, 20, 20);  // at the overlay's top-right corner
    overlay.show();
    ASSERT_TRUE(overlay.windowHandle());
    struct Case {
        const char* what;
        bool locked;
        bool handleShown;
        std::optional<QRect> region;  // none: the whole surface
    };
    const Case cases[] = {
        {"unlocked", false, true, std::nullopt},
        {"locked", true, true, QRect(357, 5, 20, 20)},
        {"locked, the handle hidden", true, false, QRect()},
        {"unlocked, the handle hidden", false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        overlay.windowHandle()->setFlag(Qt::WindowTransparentForInput, c.locked);
        handle.setVisible(c.handleShown);
        const std::optional<QRect> region = CLayerShellDisplay::InputRegion(overlay, handle);
        ASSERT_EQ(region.has_value(), c.region.has_value());
        if (region) {
            EXPECT_EQ(*region, *c.region);
        }
    }
}
#endif

}  // namespace
}  // namespace zandrel
