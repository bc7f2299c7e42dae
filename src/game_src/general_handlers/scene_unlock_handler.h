#pragma once
// The general handler "sceneunlocker": tells the player about progress. When a mountain becomes
// unlocked it opens the new-mountain popup (kind 5, the mountain's list index as text), raises
// MountainUnlocked and shows a blinking banner naming the mountain while the player roams; when the
// current mountain's medals, top levels or ski passes reach a milestone it opens the matching popup
// (7 all medals, 8 all top levels, 9 one ski pass left). It only reads the saved progress
// (scene_unlocker.h); it never unlocks anything itself.
//
// Popups wait until the menu has been closed a moment, no popup is open and no challenge runs;
// then one is raised per update, unlock first, and the next waits for the modal one to close.
//
// Worker thread: impl_update in the game update, impl_create_render_data in the render-data job.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "game_src/general_handlers/general_handler.h"
#include "math_src/vec.h"

namespace game {

// The banner of one frame: the text and its colour with the blink already in the alpha.
struct unlock_banner_t {
    std::u32string text;
    math::Vec4<float> colour;
};

// The handler's slot of the frame's render data: the banner while it shows.
struct sceneunlockhandler_renderdata_t {
    std::optional<unlock_banner_t> banner;
};

class SceneUnlockHandler final : public GeneralHandler<sceneunlockhandler_renderdata_t> {
public:
    SceneUnlockHandler();
    ~SceneUnlockHandler() override;

    void impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const&,
                     inputhandled_t&) override;

    // "New mountain unlocked: {}" with the name in place of the braces.
    static std::u32string BannerText(std::u32string const& display_name);

private:
    // Fills the record's banner, or clears it; a banner goes into 2D layer 1 of the frame beside the
    // rewind button (ns_game_texts::AddUnlockBannerText).
    void CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame,
                          sceneunlockhandler_renderdata_t& data) override;

    struct ImplSceneUnlockHandler;
    std::unique_ptr<ImplSceneUnlockHandler> impl_;
};

}  // namespace game
