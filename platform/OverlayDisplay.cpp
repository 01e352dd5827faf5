/*
 * Picks how the overlay reaches the desktop from the process's environment:
 * CurrentOverlayDisplayEnvironment reads three variables, WantsLayerShell decides from them, and
 * ChooseOverlayDisplay tries a layer-shell connection where the build has one, falling back to the
 * windows display.
 */
#include "platform/OverlayDisplay.h"

#include <cstdio>
#include <cstdlib>

#ifdef ZANDREL_LAYER_SHELL
#include "platform/wayland/LayerShellDisplay.h"
#endif

namespace zandrel {
namespace {

// The widgets are windows and show themselves.
class CWindowDisplay : public IOverlayDisplay {
public:
    QString Name() const override { return QStringLiteral("windows"); }
    OverlayDisplayKind Kind() const override { return OverlayDisplayKind::Windows; }
};

// An unset variable reads as empty, so the checks below treat unset and empty alike.
std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

bool WantsLayerShell(const OverlayDisplayEnvironment& environment)
{
    // Any other value of ZANDREL_OVERLAY falls through to detection: "auto" with
    // XDG_SESSION_TYPE=wayland gives true.
    if (environment.chosen == "window")
        return false;
    if (environment.chosen == "layer-shell")
        return true;
    // A Wayland session: its display is named, or the session says what it is (the connection then
    // takes the default socket).
    return !environment.waylandDisplay.empty() || environment.sessionType == "wayland";
}

OverlayDisplayEnvironment CurrentOverlayDisplayEnvironment()
{
    return {Variable("WAYLAND_DISPLAY"), Variable("XDG_SESSION_TYPE"), Variable("ZANDREL_OVERLAY")};
}

std::unique_ptr<IOverlayDisplay> ChooseOverlayDisplay(QWidget& overlay, QWidget& handle,
                                                      const OverlayDisplayEnvironment& environment)
{
#ifdef ZANDREL_LAYER_SHELL
    if (WantsLayerShell(environment)) {
        // A null result means no connection or no compositor, shm or layer-shell global; only an
        // explicit layer-shell choice is warned about.
        if (auto display = CLayerShellDisplay::Connect(overlay, handle))
            return display;
        if (environment.chosen == "layer-shell")
            std::fprintf(stderr, "zandrel: ZANDREL_OVERLAY=layer-shell, but the desktop offers no layer shell; "
                                 "the overlay is a window\n");
    }
#else
    (void)overlay;
    (void)handle;
    if (environment.chosen == "layer-shell")
        std::fprintf(stderr, "zandrel: this build has no layer shell; the overlay is a window\n");
#endif
    return std::make_unique<CWindowDisplay>();
}

}  // namespace zandrel
