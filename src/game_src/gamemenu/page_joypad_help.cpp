/*
 * Draws a controller picture whose labels light up while the matching control is in use. Update
 * rebuilds the labels from three sources joined by row index: the word table, the configured
 * anchors and the active flags read from the input. CreateRenderData then places them inside the
 * picture's rectangle, so they follow its size and slide. Both steps turn back when the page has
 * no fade entry; updating needs an alpha above 0, drawing one above 0.01.
 */
#include "game_src/gamemenu/page_joypad_help.h"

#include <algorithm>

#include "game_src/frame/frame_info.h"
#include "game_src/frame/frame_layers.h"
#include "game_src/gamemenu/detail/menu_page_impl.h"
#include "game_src/gamemenu/menu_services.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/session/game_data.h"
#include "game_src/session/session_info.h"
#include "gfx_src/text_layout.h"
#include "kestel_src/input_state.h"
#include "loc_src/languages.h"
#include "misc_src/live_file.h"

namespace game::ns_gamemenu {
namespace {

constexpr std::uint8_t kPage = 5;
constexpr std::string_view kPicture = "joypad_help_rgba";

struct joypad_help_config_t {
    std::array<math::Vec2<float>, 14> anchors;
    math::Vec3<float> active;
    math::Vec3<float> inactive;
};

// Read on the first call and kept from then on, so Update and CreateRenderData work with one set
// of values.
joypad_help_config_t const& Config() {
    using namespace misc::live_file;
    static joypad_help_config_t const c = [] {
        joypad_help_config_t r;
        for (std::size_t i = 0; i < r.anchors.size(); ++i)
            r.anchors[i] = get_vec2(kJoypadHelpRows[i].anchor_key, {});
        r.active = get_vec3("joypad_help.text_color_active", {});
        r.inactive = get_vec3("joypad_help.text_color_inactive", {});
        return r;
    }();
    return c;
}

bool HasFadeEntry(SessionInfo const& info) {
    auto const& fades = info.game_data_.menu_page_fades_;
    return std::any_of(fades.begin(), fades.end(), [](PageFade const& f) { return f.page_id == kPage; });
}

// The match is exact: " = " with its blanks counts, while a bare "=" would go to translation like
// other words.
bool IsSeparator(std::string_view w) { return w == " " || w == "/" || w == " = "; }

}  // namespace

// The row index ties the page together, so JoypadHelpActive must return its flags in this order.
// Rows with fewer than five words leave the rest as empty views, which Update skips. "Jump/Tricks"
// is a single dictionary key; its slash is not a separator.
std::array<joypad_help_row_t, 14> const kJoypadHelpRows = {{
    {{"Poke Left"}, "joypad_help.l1"},
    {{"Poke Right"}, "joypad_help.r1"},
    {{"Turn Left"}, "joypad_help.l2"},
    {{"Turn Right"}, "joypad_help.r2"},
    {{"Camera", " ", "Front", "/", "Behind"}, "joypad_help.dpad_l"},
    {{"Map"}, "joypad_help.dpad_r"},
    {{"Telescope"}, "joypad_help.dpad_t"},
    {{"Backpack"}, "joypad_help.dpad_b"},
    {{"Poke"}, "joypad_help.action_l"},
    {{"Brake"}, "joypad_help.action_r"},
    {{"Rewind"}, "joypad_help.action_t"},
    {{"Ride Lift"}, "joypad_help.action_b"},
    {{"Jump/Tricks"}, "joypad_help.sticks"},
    {{"Push", " ", "Left", " = ", "Zoom"}, "joypad_help.stick_push"},
}};

std::array<bool, 14> JoypadHelpActive(kestel::input_state const& input) {
    namespace keys = kestel::keys;
    namespace axis = kestel::axis;
    // Only the held phase counts, so a key in its began or ended phase leaves its label inactive.
    auto const held = [&](std::uint8_t key) { return input.key_phase[key] == kestel::einput_phase::held; };
    // Travel up to 0.1 maps to 0, so a trigger resting slightly off zero does not light its label;
    // 0.55 maps to 0.5 and counts.
    auto const trigger = [&](std::size_t a) {
        return kestel::remap_clamped(input.axes[a], 0.1f, 1.0f, 0.0f, 1.0f) != 0;
    };
    auto const stick = [&](std::size_t x, std::size_t y) {
        math::Vec2<float> const v = kestel::apply_stick_dead_zone(0.2f, {input.axes[x], input.axes[y]});
        return v.x != 0 || v.y != 0;
    };
    return {held(keys::pad_left_shoulder),
            held(keys::pad_right_shoulder),
            trigger(axis::left_trigger),
            trigger(axis::right_trigger),
            held(keys::pad_dpad_left),
            held(keys::pad_dpad_right),
            held(keys::pad_dpad_up),
            held(keys::pad_dpad_down),
            held(keys::pad_x),
            held(keys::pad_b),
            held(keys::pad_y),
            held(keys::pad_a),
            stick(axis::left_x, axis::left_y) || stick(axis::right_x, axis::right_y),
            held(keys::pad_left_stick)};
}

// The 0.6 side is converted for the other axis so that the picture stays square in pixels. At 1600
// x 900, x runs from 0.2 to 0.8 and y from -0.033 to 1.033, 960 pixels each, so it can reach past
// the shorter side. Raising sizes to at least 1 prevents a division by zero.
math::Rect<float> JoypadHelpPicture(math::Vec2<float> screen, float s) {
    float const w = std::max(screen.x, 1.0f);
    float const h = std::max(screen.y, 1.0f);
    if (w > h)
        return {0.2f + s, 0.5f - 0.3f * w / h, 0.8f + s, 0.5f + 0.3f * w / h};
    return {0.5f - 0.3f * h / w + s, 0.2f, 0.5f + 0.3f * h / w + s, 0.8f};
}

template class MenuPage<JoypadHelpState, dummy_t>;

void GameMenuRenderer_JoypadHelp::LoadGL(IGeneralHandler_LoadParams&, JoypadHelpState& state) {
    state = JoypadHelpState{};
}

void GameMenuRenderer_JoypadHelp::Update(SessionInfo const& info, SessionMutator&, kestel::input_state const& input,
                                         JoypadHelpState& s, inputhandled_t&) const {
    if (!HasFadeEntry(info) || PageAlpha(info.game_data_.menu_page_fades_, kPage) <= 0.0f)
        return;
    joypad_help_config_t const& c = Config();
    std::array<bool, 14> const active = JoypadHelpActive(input);
    s.labels_.resize(kJoypadHelpRows.size());
    for (std::size_t i = 0; i < kJoypadHelpRows.size(); ++i) {
        JoypadHelpLabel& label = s.labels_[i];
        label.anchor = c.anchors[i];
        label.text.clear();
        for (std::string_view const w : kJoypadHelpRows[i].words) {
            if (w.empty())
                continue;
            // Separators are plain ASCII, so widening them byte by byte gives the right
            // characters.
            label.text += IsSeparator(w) ? std::u32string(w.begin(), w.end()) : ns_game_texts::Translate(w);
        }
        label.active = active[i];
    }
    s.joypad_connected_ = input.joypad_kind.has_value();
}

void GameMenuRenderer_JoypadHelp::CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame,
                                                   JoypadHelpState const& s, dummy_t&) const {
    float const a = PageAlpha(info.game_data_.menu_page_fades_, kPage);
    if (!HasFadeEntry(info) || a <= 0.01f)
        return;
    math::Vec2<float> const screen = MenuScreenSize(info);
    float const s_off = GetPageSlideOffset(info, kPage) * 0.25f;
    std::uint32_t const language = ns_loc::language_index_for_tag(info.game_data_.preferred_language_);
    std::string const font(ns_loc::font_for_language(language, "mplus"));
    float picture_alpha = a;
    if (!s.joypad_connected_) {
        std::u32string const notice = ns_game_texts::Translate("No joypad connected");
        AddTextToLayer(frame.frame, notice.data(), notice.size(), font, 4, 0,
                       static_cast<std::uint8_t>(gfx::ETextCenterMode::Both), s_off + 0.5f, 0.5f, 0.07f, 1.0f, 1.0f,
                       1.0f, a, {1, 1});
        // The labels below use this alpha too, so they dim with the picture while the notice keeps
        // the page's alpha: a = 0.8 gives them 0.2.
        picture_alpha = 0.25f * a;
    }
    math::Rect<float> const pic = JoypadHelpPicture(screen, s_off);
    AddNamedQuadToLayer(frame.frame, kPicture, pic, 1, picture_alpha, 0.0f, {0, 0, 1, 1});

    joypad_help_config_t const& c = Config();
    float const pw = pic.x1 - pic.x0;
    float const ph = pic.y1 - pic.y0;
    // Text size follows the picture's height: at 1600 x 900 ph is 1.067, which gives 0.0288, or
    // 0.0346 for an active label.
    float const base = 0.027f * ph;
    for (JoypadHelpLabel const& label : s.labels_) {
        if (label.text.empty())
            continue;
        float const x = pic.x0 + label.anchor.x * pw;
        float const y = pic.y0 + label.anchor.y * ph;
        float const size = label.active ? 1.2f * base : base;
        math::Vec3<float> const colour = label.active ? c.active : c.inactive;
        std::uint8_t const centred = static_cast<std::uint8_t>(gfx::ETextCenterMode::Horizontal);
        AddTextToLayer(frame.frame, label.text.data(), label.text.size(), font, 3, 0, centred, x, y, size, colour.x,
                       colour.y, colour.z, picture_alpha, {0, 0});
        // Four slightly larger black copies lie on each other to build a dark edge: with ordinary
        // alpha blending at full picture alpha, 0.3 four times covers 1 - 0.7^4, about 0.76.
        for (int i = 0; i < 4; ++i)
            AddTextToLayer(frame.frame, label.text.data(), label.text.size(), font, 2, 0, centred, x, y, size * 1.03f,
                           0.0f, 0.0f, 0.0f, 0.3f * picture_alpha, {0, 0});
    }
}

}  // namespace game::ns_gamemenu
