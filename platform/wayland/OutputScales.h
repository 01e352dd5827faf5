#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QSize>

#include "platform/wayland/SurfaceScale.h"

struct wl_output;
struct wl_registry;
struct wl_surface;
struct wp_fractional_scale_manager_v1;
struct wp_fractional_scale_v1;
struct wp_viewport;
struct wp_viewporter;

namespace zandrel {

// The outputs of one Wayland connection, and the scale that one surface of it is drawn at on them
// (see SurfaceScale): the outputs' scales and which of them the surface is on, or the compositor's
// preferred fractional scale for it where it offers one and a viewport. UI thread only, like the
// connection; `changed` is called from the connection's events when the scale to draw at changed.
class COutputScales {
public:
    explicit COutputScales(std::function<void()> changed);
    ~COutputScales();
    COutputScales(const COutputScales&) = delete;
    COutputScales& operator=(const COutputScales&) = delete;

    // A global of the registry: true when it was one of these (an output, the fractional scale
    // manager, the viewporter), now bound.
    bool OnGlobal(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    // A global went: an output unplugged.
    void OnGlobalRemove(uint32_t name);

    // Follows `surface` from now on (which outputs it enters, its preferred scale); Unfollow before
    // the surface is destroyed.
    void Follow(wl_surface* surface);
    void Unfollow();

    // The scale to draw at now.
    SurfaceScale Current() const { return m_current; }
    // Before a buffer drawn at Current() is committed for a surface of `logical` size: the buffer
    // scale, or the viewport's size.
    void ApplyTo(QSize logical);

    // Wayland's callbacks; not for other callers.
    struct Callbacks;

private:
    struct Output {
        wl_output* output = nullptr;
        uint32_t name = 0;
        uint32_t version = 0;
        int scale = 1;
        int pendingScale = 1;  // until the output's done
    };
    // Works the scale out again after what it depends on changed; `changed` when it differs.
    void Update();
    SurfaceScale Compute() const;
    void OnOutputScale(wl_output* output, int scale);
    void OnOutputDone(wl_output* output);
    void OnEnter(wl_output* output);
    void OnLeave(wl_output* output);
    void OnPreferredScale(uint32_t scale120);
    Output* Find(wl_output* output);

    std::function<void()> m_changed;
    std::vector<Output> m_outputs;
    std::vector<wl_output*> m_entered;
    wp_fractional_scale_manager_v1* m_fractionalManager = nullptr;
    wp_viewporter* m_viewporter = nullptr;
    wl_surface* m_surface = nullptr;
    wp_fractional_scale_v1* m_fractional = nullptr;
    wp_viewport* m_viewport = nullptr;
    uint32_t m_preferred120 = 0;
    SurfaceScale m_current;
};

}  // namespace zandrel
