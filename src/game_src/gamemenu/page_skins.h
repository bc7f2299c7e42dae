#pragma once
// The skins, menu page 12 ("skins"): every outfit of the catalogue as a button in rows of five, its
// name along the top edge, the one the rider wears framed. Pressing another outfit dresses the rider in
// it ("character_model_idx"); pressing the worn one steps its colour hue ("character_color_hue") to
// the next of four. A pressed button shrinks and grows back over 0.2 s. Each button shows the rider's
// current pose dressed in its outfit, turning (the worn one 2.5 times faster), lit from a light that
// circles it.

#include <cstdint>
#include <optional>
#include <vector>

#include <boost/container/flat_map.hpp>

#include "game_src/gamemenu/menu_button.h"
#include "game_src/gamemenu/menu_page.h"
#include "game_src/renderers/character_mesh.h"
#include "math_src/vec.h"

namespace gfx {
struct RenderLoopData;
class TexturePool;
}

namespace game {
struct CharacterModelStore;
}

namespace game::ns_gamemenu {

// One outfit's button as drawn.
struct cmodel_render_t {
    math::Rect<float> rect;  // the button scaled by the press animation
    std::vector<CharacterPartInstance> parts;  // the centred pose in this outfit; empty when not loaded
    std::uint8_t cmodel_index = 0;
    bool selected = false;
    bool available = true;
    float scale = 0.4f;  // 0.45 for the worn outfit
};

// What the main thread draws: the previews at the page's fade, slid by `offset` (screen widths).
struct skins_renderdata_t {
    float alpha = 0.0f;
    std::vector<cmodel_render_t> models;
    math::Vec2<float> offset;
    float time = 0.0f;  // game seconds, which turn the previews
};

struct SkinsState {
    std::vector<MenuButton> buttons_;
    std::vector<cmodel_render_t> models_;  // one per button, in button order
    float alpha_ = 0.0f;
    boost::container::flat_map<std::uint8_t, float> press_times_;  // game seconds of each outfit's last press
};

// Button n of the grid (rows of five) on a w x h pixel screen: a square in pixels centred at x 0.12 +
// 0.19 column and y 0.26 + 0.4 row, 0.24 screen heights high, but never wider than `column_fill` of
// its column (0.19 screen widths), so that on a narrow screen neighbours keep apart. A fill outside
// (0, 1] reads as 1.
math::Rect<float> SkinsButtonRect(std::size_t n, math::Vec2<float> screen, float column_fill);
// The hue after `current` in the cycle 0, 0.25, 0.5, 0.75: the entry after the one nearest to it.
float NextCharacterHue(float current);

// The preview camera of model `i` of the list at game time `t` on a viewport of `viewport` pixels:
// 16 m from `focus` at 1.26 rad from the vertical, turned by 0.25 i + (2.5 for the worn outfit, else
// 1) t about it, a 20 degree view. Near and far from `near_far`; a pair that is not a positive,
// increasing range falls back to 10 and 60, so the view never collapses.
math::Camera SkinsPreviewCamera(std::size_t i, bool selected, float t, math::Vec3<float> focus,
                                math::Vec2<float> near_far, math::Vec2<float> viewport);
// The light of preview `i`: the unit direction towards it, circling at 3 t against the turn, and the
// second light, the negated horizontal part of it (unit, or 0 when the light is vertical).
struct skins_light_t {
    math::Vec3<float> sun;
    math::Vec3<float> second;
};
skins_light_t SkinsPreviewLight(std::size_t i, bool selected, float t, float random_turn);

class GameMenuRenderer_Skins final : public MenuPage<SkinsState, skins_renderdata_t> {
public:
    GameMenuRenderer_Skins() : MenuPage("skins") {}

private:
    void LoadGL(IGeneralHandler_LoadParams& params, SkinsState& state) override;
    void Update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                SkinsState& state, inputhandled_t& handled) const override;
    void CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame, SkinsState const& state,
                          skins_renderdata_t& renderdata) const override;
    void Render(FrameInfo const& frame, skins_renderdata_t const& renderdata) const override;

    // Borrowed at the GL load from the character renderer, the render loop and the game's textures
    // (where the previews' material finds its occlusion texture), which outlive the menu; null
    // without them (the previews are then left out). Read-only afterwards.
    CharacterModelStore const* outfits_ = nullptr;
    gfx::RenderLoopData const* loop_ = nullptr;
    gfx::TexturePool const* textures_ = nullptr;
};

}  // namespace game::ns_gamemenu
