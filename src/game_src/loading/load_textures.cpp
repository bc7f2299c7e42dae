/*
 * Queues one upload step per game texture and lets the decoding of the pixels run beside the rest
 * of loading. A single process-wide slot hands the decoding over: LoadTexturesAhead fills it
 * early, LoadTextures takes what is there or starts a decoding itself, and DropTexturesAhead
 * empties it when no loading came. While the slot is filled, TakeTextureDecodedAhead can pull
 * single textures out of it by name. The position in the name list ties a queued step to its
 * decoded pixels, so the steps and the decoder have to use the same list in the same order.
 */
#include "game_src/loading/load_textures.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game_src/loading/game_texture_loader.h"
#include "game_src/loading/texture_prefetch.h"
#include "gfx_src/texture_pool.h"
#include "gl_src/gl_texture_holder.h"
#include "aawait_src/asyncawait.h"
#include "util_src/handoff.h"

namespace game::ns_loaders {

// The returned span points into a static array of string literals, so the views stay valid for the
// whole run and queued steps may keep them without a copy. An entry's position is also its index
// in the prefetch, as StartDecoding passes the names on in this order.
std::span<std::string_view const> GameTextureNames() {
    static constexpr std::string_view kNames[] = {
        "pressglyph_r", "perspective_original_r", "perspective_forward_r", "countdown_beeplight_back_r",
        "countdown_beeplight_front_r", "energy_gradient_on_rgba", "energy_gradient_off_rgba", "flag_aus",
        "flag_scotland", "flag_ca", "flag_usa", "flag_de", "flag_en", "flag_es", "flag_fin", "flag_fr", "flag_it",
        "flag_pt", "flag_ru", "flag_sui", "flag_sv", "flag_nw", "flag_greenland", "flag_brenholt",
        "translation_globe_r", "logo_facebook_r", "logo_instagram_r", "logo_discord_r", "logo_brenholt_r",
        "logo_spotify_r", "logo_reddit_r", "logo_faq_r", "logo_ggj_r", "logo_ukraine_r", "avalanche0_anim16f_r",
        "avalanche4_anim16f_r", "avalanche5_anim16f_r", "empty_white_r", "empty_black_r",
        "flat_ambient_occlusion_bevel_r", "flat_ambient_occlusion_bevel_noise_r", "flowometer_gradient_rgb",
        "zuv_logotype_rgba", "zuv_plus_logotype_rgba", "loadingline_rgba", "generic_noise_texture_r",
        "glyph_textbkg_r", "glyph_circle_r", "glyph_gradient_circle_r", "glyph_gradient_square_r",
        "glyph_gradient_square_variant0_r", "glyph_gradient_square_variant1_r", "glyph_gradient_square_variant2_r",
        "glyph_gradient_square_variant3_r", "glyph_gradient_square_variant4_r", "glyph_gradient_square_variant5_r",
        "glyph_gradient_square_variant6_r", "action_up_r", "action_down_r", "action_left_r", "action_right_r",
        "dpad_up_r", "dpad_down_r", "dpad_left_r", "dpad_right_r", "stick_left_r", "stick_right_r",
        "glyph_rect_rounded0_ratio02_r",
        "glyph_rect_rounded0_ratio03_r", "glyph_rect_rounded0_ratio04_r", "glyph_rect_rounded0_ratio05_r",
        "glyph_rect_rounded0_ratio06_r", "glyph_rect_rounded0_ratio08_r", "glyph_rect_rounded0_ratio10_r",
        "glyph_rect_rounded0_ratio12_r", "glyph_rect_rounded0_ratio16_r", "glyph_rect_rounded1_ratio02_r",
        "glyph_rect_rounded1_ratio03_r", "glyph_rect_rounded1_ratio04_r", "glyph_rect_rounded1_ratio05_r",
        "glyph_rect_rounded1_ratio06_r", "glyph_rect_rounded1_ratio08_r", "glyph_rect_rounded1_ratio10_r",
        "glyph_rect_rounded1_ratio12_r", "glyph_rect_rounded1_ratio16_r", "lights_fade_r", "minimap_bkg_r",
        "moving_clouds_r", "new_particles_texture1_anim16f_r", "noisy_normals0_rgb", "noisy_normals4_rgb",
        "newbackdrop_0_rgb", "newbackdrop_2_rgb", "newbackdrop_3_rgb", "smoke_animation0_anim16f_r",
        "smoke_animation1_anim16f_rgb", "white_square_r", "minimap_icon_go_back", "minimap_icon_lift_sitt",
        "minimap_icon_lift_cablecar", "minimap_icon_lift_ankar", "minimap_icon_lift_knapp",
        "minimap_icon_lift_egg", "minimap_icon_lift_locked", "minimap_icon_new", "minimap_icon_lock",
        "feature_spot", "challenge_gatetime", "challenge_distance", "challenge_gatetrick", "challenge_timetrick",
        "challenge_drop", "challenge_toptobottom_trial", "challenge_trial", "minimap_icon_home",
        "minimap_icon_star", "minimap_icon_coin", "minimap_icon_0_of_1_star", "minimap_icon_1_of_1_star",
        "minimap_icon_0_of_2_star", "minimap_icon_1_of_2_star", "minimap_icon_2_of_2_star",
        "minimap_icon_0_of_3_star", "minimap_icon_1_of_3_star", "minimap_icon_2_of_3_star",
        "minimap_icon_3_of_3_star", "minimap_icon_3_of_4_star", "minimap_icon_4_of_4_star",
        "minimap_icon_skipass_glitter0", "minimap_icon_skipass_glitter1", "minimap_icon_stargroup_glitter0",
        "minimap_icon_stargroup_glitter1", "minimap_icon_trial_glitter0", "minimap_icon_trial_glitter1",
        "minimap_icon_ringgroup", "minimap_icon_skipass", "minimap_icon_yellow", "minimap_icon_dot",
        "multiplayer_participant_r", "mappin", "big_star", "icon_save_r", "icon_rewind_r", "icon_minimap_r",
        "icon_play_r", "icon_settings_r", "icon_help_r", "icon_star_rgba", "icon_pole_left_r", "icon_pole_right_r",
        "icon_glove_left_r", "icon_glove_right_r", "icon_telescope_r", "icon_perspective_r", "icon_inventory_r",
        "icon_skins_r", "icon_snowglobe_r", "icon_camera_distance_r", "icon_zen_r", "icon_multiplayer_r",
        "icon_weapon0_r", "icon_weapon1_r", "icon_replay_play_r", "icon_replay_bkw_r", "icon_replay_fwd_r",
        "icon_replay_pause_r", "icon_replay_stop_r", "icon_dice_r", "icon_replay_speed_025_r",
        "icon_replay_speed_050_r", "icon_replay_speed_100_r", "icon_snowboard_one_tip_r",
        "icon_snowboard_two_tip_r", "icon_skis_one_tip_r", "icon_skis_two_tip_r", "icon_skipass_r",
        "icon_flowometer_r", "icon_replay_cam_r", "skimarks_unloaded_r", "joypad_icon_r",
        "brenholt_logo_small_rgb", "help_up_r", "help_down_r", "help_left_r", "help_right_r", "help_tap_r",
        "help_phone_r", "joypad_help_rgba",
    };
    return kNames;
}

namespace {

// Three threads leave the other cores to the font tasks, the start mountain's read and the software
// renderer drawing the loading screen.
std::shared_ptr<TexturePrefetch> StartDecoding() {
    constexpr std::int32_t kDecodeThreads = 3;
    // The prefetch gets its own strings, in list order with nothing skipped: entry i here is what
    // LoadTextures later asks for with Take(i).
    std::vector<std::string> names(GameTextureNames().begin(), GameTextureNames().end());
    return std::make_shared<TexturePrefetch>(std::move(names), AssetTextureFiles(), kDecodeThreads);
}

// The slot shared by the functions below. As a function-local static it is made at the first call,
// with initialisation guarded by the language, so a very early call from another thread does not
// depend on the order in which globals are constructed.
util::handoff<std::shared_ptr<TexturePrefetch>>& DecodingAhead() {
    static util::handoff<std::shared_ptr<TexturePrefetch>> early;
    return early;
}

}  // namespace

void LoadTexturesAhead() {
    // The decoding is already started when the slot is filled, because the argument is evaluated
    // before put runs.
    DecodingAhead().put(StartDecoding());
}

std::optional<texture_pixels_t> TakeTextureDecodedAhead(std::string_view first_name) {
    // The callback works on the slot's content by reference and takes one texture out of the
    // prefetch, not the prefetch out of the slot, so a later LoadTextures still finds the
    // remaining decodes there. An empty slot gives nullopt.
    return DecodingAhead().with([first_name](std::optional<std::shared_ptr<TexturePrefetch>>& early) {
        return early ? (*early)->TakeByName(first_name) : std::nullopt;
    });
}

// The taken pointer is discarded at the end of the statement; if the slot held the last reference,
// the prefetch is destroyed right here, on the calling thread.
void DropTexturesAhead() {
    (void)DecodingAhead().take();
}

void LoadTextures(aawait::asyncawait& queue, gfx::TexturePool& pool) {
    // The decoding started at process start when it did, else it starts now and runs beside the
    // steps before these.
    std::shared_ptr<TexturePrefetch> const prefetch = DecodingAhead().take_or(StartDecoding);
    for (std::size_t i = 0; i < GameTextureNames().size(); ++i) {
        std::string_view const name = GameTextureNames()[i];
        // Each step holds its own shared reference to the prefetch, which keeps the decoding alive
        // after this function returns and until the last step is gone. The pool is captured by
        // reference and has to outlive the queued steps.
        queue.add("Load Game Texture " + std::string(name), [name, i, prefetch, &pool](aawait::queue_adder) {
            // The loading screen may have uploaded this texture before its step came. The check
            // stands before Take, so such a step does not ask for pixels that
            // TakeTextureDecodedAhead may have handed out already.
            if (gfx::SortedNames::Contains(pool.names(), name))
                return;
            // The index fits because the prefetch was built from the same list. If Take or the
            // upload throws, the insertion below is not reached and the pool gets no entry for the
            // name.
            gl::GLTextureHolder texture = UploadTexturePixelsGL(prefetch->Take(i), name);
            gfx::TexturePool::InsertOrAssign(pool, name, texture);
        });
    }
}

}  // namespace game::ns_loaders
