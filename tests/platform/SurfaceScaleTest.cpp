// The scale the overlay's layer surface is drawn at, for what the compositor tells of its outputs,
// and the buffer's size for it.

#include <gtest/gtest.h>

#include <vector>

#include "platform/wayland/SurfaceScale.h"

namespace zandrel {
namespace {

struct ScaleCase {
    const char* what;
    // In 120ths of a unit scale, so 180 is 1.5; 0 means the compositor told no preferred scale.
    int preferred120;
    std::vector<int> entered;
    std::vector<int> all;
    SurfaceScale expected;
};

// Without a preferred scale, the table expects an integer buffer scale: the largest scale among
// the outputs the surface has entered, or among all outputs before it enters any, kept within 1 to
// 8 (0 gives 1, 1000 gives 8), with scale120 at 120 times it. A preferred scale instead keeps the
// buffer at 1 and scales through the viewport, clamped to 60..960 (1 gives 60).
TEST(SurfaceScale, FollowsTheOutputsTheSurfaceIsOn)
{
    const ScaleCase cases[] = {
        {"no output told", 0, {}, {}, {1, 120, false}},
        {"one output at 1", 0, {1}, {1}, {1, 120, false}},
        {"on an output at 2", 0, {2}, {2}, {2, 240, false}},
        {"before it enters one: the largest of all", 0, {}, {1, 2}, {2, 240, false}},
        {"on the output at 1 of two", 0, {1}, {1, 2}, {1, 120, false}},
        {"across outputs at 1 and 3: the finer", 0, {1, 3}, {1, 3}, {3, 360, false}},
        {"a preferred 1.5 wins over the integer scales", 180, {2}, {2}, {1, 180, true}},
        {"a preferred 2 through the viewport too", 240, {1}, {1}, {1, 240, true}},
        {"a preferred scale below 1", 90, {1}, {1}, {1, 90, true}},
        {"a hostile scale of 0", 0, {0}, {0}, {1, 120, false}},
        {"a hostile scale of 1000", 0, {1000}, {1000}, {8, 960, false}},
        {"a hostile preferred scale", 1 << 30, {}, {}, {1, 960, true}},
        {"a tiny preferred scale", 1, {}, {}, {1, 60, true}},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.what);
        const SurfaceScale chosen = ChooseSurfaceScale(c.preferred120, c.entered, c.all);
        EXPECT_EQ(chosen.bufferScale, c.expected.bufferScale);
        EXPECT_EQ(chosen.scale120, c.expected.scale120);
        EXPECT_EQ(chosen.viewport, c.expected.viewport);
    }
}

TEST(SurfaceScale, TheBufferIsTheSurfaceTimesTheScaleRoundedHalfAway)
{
    struct SizeCase {
        int scale120;
        QSize logical;
        QSize buffer;
    };
    // Worked examples: 267 by 444 at 180 is 400.5 by 666, rounded to 401 by 666; at 150, 3 by 5
    // gives 3.75 and 6.25, so 4 by 6; a negative width comes out as 0.
    const SizeCase cases[] = {
        {120, {267, 444}, {267, 444}}, {240, {267, 444}, {534, 888}}, {180, {267, 444}, {401, 666}},
        {150, {3, 5}, {4, 6}},         {180, {0, 0}, {0, 0}},         {360, {-4, 10}, {0, 30}},
    };
    for (const SizeCase& c : cases) {
        SurfaceScale scale;
        scale.scale120 = c.scale120;
        EXPECT_EQ(scale.BufferSize(c.logical), c.buffer) << c.scale120 << " " << c.logical.width();
    }
}

}  // namespace
}  // namespace zandrel
