#pragma once
// On/off switches and levels of render features, kept at the head of the immortal data and copied
// whole into the session info and into every frame's render data. Every feature draws by default;
// a debug menu or a test turns one off to see the frame without it.
//
// Plain values; copied, never shared.

#include <cstdint>

namespace game {

struct RenderSwitches {
    std::uint8_t background_on = 1;   // the background sphere draws
    std::uint8_t particles_on = 1;    // bit 0: the material pass draws the particle systems
    std::uint8_t occlusion_pass = 1;  // bit 0: the occlusion depth pass draws
    std::uint8_t ground_on = 1;       // 1: the material pass draws the ground
    std::uint8_t late_groups_on = 1;  // 1: the material pass draws its groups after the ground
    std::uint8_t gamma_off = 0;       // bit 0: the post-process leaves gamma out
    std::uint8_t anti_aliasing = 0;
    std::uint8_t vignette = 0;        // not 0: the vignette amount comes from the fade channels
    std::uint8_t far_camera = 0;      // not 0: the chase camera keeps twice its distance
    std::uint8_t depth_blur_on = 1;
    std::uint8_t blur_gamma_on = 1;   // with post_process_on: the depth blur applies gamma
    std::uint8_t post_process_on = 1; // the generic post-process pass may run
    std::int32_t debug_overlay = 0;   // above 0: the debug overlay draws
    std::uint8_t touch_markers = 0;   // not 0: a square marks every finger on the screen
    std::int32_t blur_kernel_size = 5;
    friend bool operator==(RenderSwitches const&, RenderSwitches const&) = default;
};

}  // namespace game
