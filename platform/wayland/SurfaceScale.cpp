/*
 * Works out buffer sizes for a scale, and picks the scale from the compositor's preferred value or
 * else from the outputs' integer scales.
 */
#include "platform/wayland/SurfaceScale.h"

#include <algorithm>

namespace zandrel {

QSize SurfaceScale::BufferSize(QSize logical) const
{
    // Adding 60 rounds halves up: 3 units at 180 give (540+60)/120 = 5 pixels; negative sides
    // count as 0.
    const auto side = [this](int units) { return (std::max(units, 0) * scale120 + 60) / 120; };
    return {side(logical.width()), side(logical.height())};
}

SurfaceScale ChooseSurfaceScale(int preferred120, const std::vector<int>& entered, const std::vector<int>& all)
{
    SurfaceScale chosen;
    if (preferred120 > 0) {
        chosen.scale120 = std::clamp(preferred120, SurfaceScale::kMin120, SurfaceScale::kMax120);
        chosen.viewport = true;
        return chosen;
    }
    const std::vector<int>& outputs = entered.empty() ? all : entered;
    const int largest = outputs.empty() ? 1 : *std::max_element(outputs.begin(), outputs.end());
    // Integer scales are capped at 8; a largest scale of 0 still gives 1.
    chosen.bufferScale = std::clamp(largest, 1, SurfaceScale::kMax120 / 120);
    chosen.scale120 = chosen.bufferScale * 120;
    return chosen;
}

}  // namespace zandrel
