/*
 * Derives the target sizes from the env's two sizes and the resolution preference, and replaces a
 * kept set only when the screen or drawable differs or the caller forces it.
 */
#include "game_src/frame/render_target_sizes.h"

#include "game_src/saves/preferences_local.h"
#include "game_src/frame/render_frame.h"
#include "kestel_src/env.h"

namespace game {
namespace {

// Texels of the sun's occlusion target.
constexpr kestel::int2 kOcclusionTargetSize{1024, 1024};

}  // namespace

RenderTargetSizes ComputeRenderTargetSizes(kestel::env& env, PreferencesLocal const& prefs) {
    int const resolution = prefs.GetGfxResolution({1, 3, 5});
    return MakeRenderTargetSizes(env.drawable_size(), env.framebuffer_size(), static_cast<std::uint32_t>(resolution),
                                 kOcclusionTargetSize);
}

bool UpdateRenderTargetSizes(RenderTargetSizes& sizes, kestel::env& env, PreferencesLocal const& prefs, bool force) {
    kestel::int2 const screen = env.drawable_size();
    kestel::int2 const drawable = env.framebuffer_size();
    bool const resized = sizes.screen.x != screen.x || sizes.screen.y != screen.y || sizes.drawable.x != drawable.x ||
                         sizes.drawable.y != drawable.y;
    // Only screen and drawable are compared, so a changed resolution preference goes unnoticed
    // here unless the caller passes force.
    if (!resized && !force)
        return false;
    sizes = ComputeRenderTargetSizes(env, prefs);
    return true;
}

}  // namespace game
