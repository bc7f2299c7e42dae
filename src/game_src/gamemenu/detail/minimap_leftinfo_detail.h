#pragma once
// What the left panel's sections share while the panel is built: the row styles and colours read
// from the configuration, the text helpers and the builder with its cursor. Private to the panel's
// source files (minimap_leftinfo.cpp, minimap_challenge_panel.cpp). Worker thread.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "game_src/gamemenu/minimap_leftinfo.h"
#include "math_src/vec.h"

namespace game {
struct SceneProgressStats;
}

namespace game::ns_gamemenu::leftinfo_detail {

inline constexpr math::Vec3<float> kWhite{1.0f, 1.0f, 1.0f};
inline constexpr math::Vec3<float> kAccent{1.0f, 0.9f, 0.7f};
inline constexpr float kNotchShift = 0.037f;  // screen widths the panel moves right on a device with a notch
inline constexpr float kRowButtonRight = 0.25f;

struct row_style_t {
    std::string font;
    float size = 0.0f;
    math::Vec3<float> colour;
    float gap = 0.0f;  // added below the row
};

struct panel_config_t {
    row_style_t scene_name, row0, row1, row2, row3, list;
    math::Vec2<float> start_cursor;
    math::Vec3<float> double_diamond_colour;
    std::array<math::Vec3<float>, 8> clist_colours;
    std::string skipass_header_font, skipass_list_font;
    math::Vec4<float> skipass_header_colour, skipass_highlight, skipass_caught, skipass_uncaught;
    math::Vec2<float> sport_icon_offset;
    math::Vec4<float> sport_icon_colour;
    math::Vec2<float> verification_pos;
};

// Read once per process.
panel_config_t const& Config();

std::u32string Tr(std::string_view key);
std::u32string Num(std::uint64_t n);
// The translated key with its "{}" filled in order.
std::u32string Fmt(std::string_view key, std::initializer_list<std::u32string_view> args);
std::u32string Widen(std::string_view s);
float RoundHalfAway(float v);

// The cursor and the texts, buttons and sprites of the panel being built.
struct builder_t {
    leftinfo_t out;
    panel_layout_t layout;
    math::Vec2<float> cursor;
    float start_x = 0.0f;
    std::optional<float> skipass_header_right;

    float Text(std::u32string_view text, row_style_t const& style, bool keep_font, float size,
               float alpha = 1.0f) {
        return AddPanelText(layout, text, cursor, style.font, style.colour, keep_font, size, alpha);
    }
    // A row in the list style, moving the cursor down by `advance`.
    void ListRow(std::u32string_view text, float advance = 0.05f) {
        Text(text, Config().list, false, Config().list.size);
        cursor.y += advance;
    }
    // A tappable row in the accent colour with its button.
    void ActionRow(std::u32string_view text, leftinfo_button_t::action_fn action) {
        AddPanelText(layout, text, cursor, Config().list.font, kAccent, false, 0.05f, 1.0f);
        out.buttons_.push_back(leftinfo_button_t{.id_ = 0,
                                                 .rect_ = {0.0f, cursor.y, kRowButtonRight, cursor.y + 0.05f},
                                                 .alpha_ = 1.0f,
                                                 .action_ = std::move(action)});
        cursor.y += 0.05f;
    }
};

// The section of a highlighted challenge (minimap_challenge_panel.cpp).
void ChallengeSection(builder_t& b, leftinfo_input_t const& in, std::uint32_t index,
                      SceneProgressStats const& stats, bool double_diamond);

}  // namespace game::ns_gamemenu::leftinfo_detail
