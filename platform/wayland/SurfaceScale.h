#pragma once

#include <vector>

#include <QSize>

namespace zandrel {

// The scale a surface is drawn at, for the outputs it is on. Scales are in 120ths, the unit of the
// fractional-scale protocol: 120 is 1, 180 is 1.5, 240 is 2.
//  - Where the compositor tells a preferred fractional scale (and offers a viewport to show the
//    buffer at the surface's size), the buffer is drawn at exactly that scale, with buffer scale 1.
//  - Otherwise at the largest integer scale of the outputs the surface is on (before it is on any,
//    of all outputs known), with that buffer scale: the compositor scales down where an output
//    wants less, which keeps text crisp on the finer one.
// Whatever a compositor sends, the scale stays within kMin120..kMax120.
struct SurfaceScale {
    static constexpr int kMin120 = 60;
    static constexpr int kMax120 = 8 * 120;

    int bufferScale = 1;    // wl_surface.set_buffer_scale
    int scale120 = 120;     // how many buffer pixels per 120 surface units
    bool viewport = false;  // the buffer is shown at the surface's size by a viewport

    // The buffer's size in pixels for a surface of `logical` size, each side rounded half away
    // from zero, as the fractional-scale protocol asks.
    QSize BufferSize(QSize logical) const;
    double DevicePixelRatio() const { return scale120 / 120.0; }

    bool operator==(const SurfaceScale&) const = default;
};

// `preferred120`: the compositor's preferred fractional scale for the surface, 0 while it has told
// none (or offers no viewport). `entered` and `all`: the integer scales of the outputs the surface
// is on, and of every output.
SurfaceScale ChooseSurfaceScale(int preferred120, const std::vector<int>& entered, const std::vector<int>& all);

}  // namespace zandrel
