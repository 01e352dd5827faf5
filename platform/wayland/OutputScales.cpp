/*
 * Tracks the connection's outputs, which of them the followed surface has entered, and the
 * compositor's preferred fractional scale for it, and turns these into the SurfaceScale to draw
 * at. Registry globals come in through OnGlobal and OnGlobalRemove. Output, surface and
 * fractional-scale events come through the static Callbacks. Each event that can change an input
 * ends in Update, which calls `changed` only when the result differs. Follow must come before
 * ApplyTo does anything, and Unfollow drops the per-surface objects.
 */
#include "platform/wayland/OutputScales.h"

#include <algorithm>
#include <cstring>

#include <wayland-client.h>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"

namespace zandrel {
namespace {

// The listener below handles every event up to this version, so an output is never bound higher.
constexpr uint32_t kOutputVersion = 4;  // name; scale and done since 2

}  // namespace

// Each function turns the listener's data pointer back into the COutputScales it was registered
// with; events whose contents are not needed are taken and ignored.
struct COutputScales::Callbacks {
    static COutputScales& Of(void* data) { return *static_cast<COutputScales*>(data); }

    static void Geometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                         int32_t)
    {}
    static void Mode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
    static void Done(void* data, wl_output* output) { Of(data).OnOutputDone(output); }
    static void Scale(void* data, wl_output* output, int32_t factor) { Of(data).OnOutputScale(output, factor); }
    static void Name(void*, wl_output*, const char*) {}
    static void Description(void*, wl_output*, const char*) {}
    static constexpr wl_output_listener kOutput = {Geometry, Mode, Done, Scale, Name, Description};

    static void Enter(void* data, wl_surface*, wl_output* output) { Of(data).OnEnter(output); }
    static void Leave(void* data, wl_surface*, wl_output* output) { Of(data).OnLeave(output); }
    static constexpr wl_surface_listener kSurface = {Enter, Leave};

    static void PreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale120)
    {
        Of(data).OnPreferredScale(scale120);
    }
    static constexpr wp_fractional_scale_v1_listener kFractional = {PreferredScale};
};

COutputScales::COutputScales(std::function<void()> changed) : m_changed(std::move(changed)) {}

COutputScales::~COutputScales()
{
    Unfollow();
    // Outputs bound at a version that has release tell the compositor they are gone; older ones
    // are only destroyed on the client side.
    for (const Output& output : m_outputs) {
        if (output.version >= WL_OUTPUT_RELEASE_SINCE_VERSION)
            wl_output_release(output.output);
        else
            wl_output_destroy(output.output);
    }
    if (m_fractionalManager)
        wp_fractional_scale_manager_v1_destroy(m_fractionalManager);
    if (m_viewporter)
        wp_viewporter_destroy(m_viewporter);
}

bool COutputScales::OnGlobal(wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    if (std::strcmp(interface, wl_output_interface.name) == 0) {
        Output output;
        // An offer of 2 binds at 2, and an offer of 4 or more binds at 4; the name is kept so that
        // OnGlobalRemove can find the output.
        output.version = std::min(version, kOutputVersion);
        output.name = name;
        output.output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, output.version));
        wl_output_add_listener(output.output, &Callbacks::kOutput, this);
        m_outputs.push_back(output);
        return true;
    }
    // Only the first manager offered is bound; a later offer returns false.
    if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0 && !m_fractionalManager) {
        m_fractionalManager = static_cast<wp_fractional_scale_manager_v1*>(
            wl_registry_bind(registry, name, &wp_fractional_scale_manager_v1_interface, 1));
        return true;
    }
    if (std::strcmp(interface, wp_viewporter_interface.name) == 0 && !m_viewporter) {
        m_viewporter = static_cast<wp_viewporter*>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
        return true;
    }
    return false;
}

void COutputScales::OnGlobalRemove(uint32_t name)
{
    const auto gone =
        std::find_if(m_outputs.begin(), m_outputs.end(), [name](const Output& o) { return o.name == name; });
    if (gone == m_outputs.end())
        return;
    // The output leaves the entered list before its proxy goes, so no stale pointer stays there.
    std::erase(m_entered, gone->output);
    if (gone->version >= WL_OUTPUT_RELEASE_SINCE_VERSION)
        wl_output_release(gone->output);
    else
        wl_output_destroy(gone->output);
    m_outputs.erase(gone);
    Update();
}

void COutputScales::Follow(wl_surface* surface)
{
    // Any earlier surface's fractional scale and viewport are dropped first, and its entered
    // outputs and preferred scale are cleared, so nothing carries over.
    Unfollow();
    m_surface = surface;
    wl_surface_add_listener(surface, &Callbacks::kSurface, this);
    // A fractional scale only where the buffer can be shown at the surface's size.
    if (m_fractionalManager && m_viewporter) {
        m_fractional = wp_fractional_scale_manager_v1_get_fractional_scale(m_fractionalManager, surface);
        wp_fractional_scale_v1_add_listener(m_fractional, &Callbacks::kFractional, this);
        m_viewport = wp_viewporter_get_viewport(m_viewporter, surface);
    }
    // Until the surface enters an output, this is the largest scale of all outputs; it is set
    // without calling `changed`.
    m_current = Compute();
}

void COutputScales::Unfollow()
{
    if (m_fractional)
        wp_fractional_scale_v1_destroy(m_fractional);
    if (m_viewport)
        wp_viewport_destroy(m_viewport);
    m_fractional = nullptr;
    m_viewport = nullptr;
    m_surface = nullptr;
    m_preferred120 = 0;
    m_entered.clear();
    m_current = Compute();
}

SurfaceScale COutputScales::Compute() const
{
    std::vector<int> entered;
    std::vector<int> all;
    for (const Output& output : m_outputs) {
        all.push_back(output.scale);
        // An entered output counts only if it is still among the known outputs.
        if (std::find(m_entered.begin(), m_entered.end(), output.output) != m_entered.end())
            entered.push_back(output.scale);
    }
    // A surface older than buffer scales is drawn at 1.
    if (m_surface &&
        wl_proxy_get_version(reinterpret_cast<wl_proxy*>(m_surface)) < WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION)
        return {};
    // The preferred scale counts only while there is a viewport; otherwise 0 is passed and the
    // outputs' integer scales decide.
    return ChooseSurfaceScale(m_viewport ? static_cast<int>(m_preferred120) : 0, entered, all);
}

void COutputScales::ApplyTo(QSize logical)
{
    if (!m_surface)
        return;
    const SurfaceScale scale = m_current;
    // On the viewport path the buffer scale sent is 1.
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(m_surface)) >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION)
        wl_surface_set_buffer_scale(m_surface, scale.bufferScale);
    if (m_viewport) {
        // At 1.5, a 200x100 surface has a 300x150 buffer, and the viewport shows it at 200x100.
        if (scale.viewport)
            wp_viewport_set_destination(m_viewport, logical.width(), logical.height());
        else
            wp_viewport_set_destination(m_viewport, -1, -1);  // the buffer's own size, over its scale
    }
}

void COutputScales::Update()
{
    const SurfaceScale now = Compute();
    // A repeated value, such as a done with an unchanged scale, calls nothing.
    if (now == m_current)
        return;
    m_current = now;
    if (m_changed)
        m_changed();
}

COutputScales::Output* COutputScales::Find(wl_output* output)
{
    const auto found =
        std::find_if(m_outputs.begin(), m_outputs.end(), [output](const Output& o) { return o.output == output; });
    return found == m_outputs.end() ? nullptr : &*found;
}

void COutputScales::OnOutputScale(wl_output* output, int scale)
{
    // The scale is held until done, so a batch of output changes is seen at once; values below 1
    // become 1, and unknown outputs are ignored.
    if (Output* known = Find(output))
        known->pendingScale = std::max(scale, 1);
}

void COutputScales::OnOutputDone(wl_output* output)
{
    if (Output* known = Find(output)) {
        known->scale = known->pendingScale;
        Update();
    }
}

void COutputScales::OnEnter(wl_output* output)
{
    // Outputs not bound here are not recorded, and an output already entered is not added twice.
    if (Find(output) && std::find(m_entered.begin(), m_entered.end(), output) == m_entered.end())
        m_entered.push_back(output);
    Update();
}

void COutputScales::OnLeave(wl_output* output)
{
    // A leave for an output that was already removed erases nothing.
    std::erase(m_entered, output);
    Update();
}

void COutputScales::OnPreferredScale(uint32_t scale120)
{
    m_preferred120 = scale120;
    Update();
}

}  // namespace zandrel
