/*
 * Loads a text roll and draws it moving with time. LoadGL turns the stored asset into lines_
 * through ParseCredits; Update advances scroll_, in seconds, by CreditsScrollStep;
 * CreateRenderData turns a line's index and scroll_ into a height on the screen. Update and
 * CreateRenderData both look at the page's fade, the first to restart the roll, the second to skip
 * drawing.
 */
#include "game_src/gamemenu/page_credits.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "game_src/frame/frame_info.h"
#include "game_src/frame/frame_layers.h"
#include "game_src/frame/render_frame.h"
#include "game_src/gamemenu/detail/menu_page_impl.h"
#include "game_src/gamemenu/menu_button.h"
#include "game_src/gamemenu/menu_services.h"
#include "game_src/session/game_data.h"
#include "game_src/session/session_info.h"
#include "kestel_src/assets.h"
#include "kestel_src/input_state.h"
#include "loc_src/languages.h"
#include "misc_src/live_file.h"
#include "misc_src/scramble.h"
#include "util_src/log.h"
#include "util_src/string_util.h"

namespace game::ns_gamemenu {
namespace {

constexpr std::uint8_t kPage = 4;
constexpr float kLinesPerSecond = 2.5f;

struct credits_config_t {
    math::Vec3<float> colour;
    math::Vec4<float> reinterval;
};

credits_config_t const& Config() {
    using namespace misc::live_file;
    static credits_config_t const c{
        .colour = get_vec3("credits.color_", {}),
        .reinterval = get_vec4("credits.reinterval", {}),
    };
    return c;
}

// Smoothstep in over [start, start + d], 1 between, smoothstep out over [end - d, end], 0 outside.
float RollEdgeFade(float x, float start, float end, float d) {
    auto const smooth = [](float t) {
        t = std::clamp(t, 0.0f, 1.0f);
        return t * t * (3.0f - 2.0f * t);
    };
    // With the caller's values 0.1, 0.82 and 0.1, x = 0.15 gives 0.5 - 0 = 0.5, and x = 0.77 gives
    // 1 - 0.5 = 0.5. d must not be zero, as both terms divide by it.
    return std::clamp(smooth((x - start) / d) - smooth((x - (end - d)) / d), 0.0f, 1.0f);
}

bool HasFadeEntry(SessionInfo const& info) {
    auto const& fades = info.game_data_.menu_page_fades_;
    return std::any_of(fades.begin(), fades.end(), [](PageFade const& f) { return f.page_id == kPage; });
}

}  // namespace

std::vector<std::u32string> ParseCredits(std::string stored) {
    // Works in place on the by-value copy, and has to come before the split, which looks for line
    // ends in the plain text.
    misc::scramble::unscramble(stored);
    std::vector<std::u32string> lines;
    for (std::string& piece : util::split_lines(stored, 1)) {
        std::string const line = util::trim_whitespace(std::move(piece));
        // The mark drops the whole line wherever it stands, not just the text behind it. Empty
        // lines stay and take up a place in the roll.
        if (line.find("//") == std::string::npos)
            lines.push_back(util::to_u32string(line));
    }
    return lines;
}

float CreditsScrollStep(float dt, bool pointer_held, float pointer_y) {
    return pointer_held && pointer_y < 0.9f ? 7.0f * dt : dt;
}

template class MenuPage<CreditsState, dummy_t>;

void GameMenuRenderer_Credits::LoadGL(IGeneralHandler_LoadParams&, CreditsState& state) {
    // Reset first, so that a reload without the asset leaves no old lines behind.
    state = CreditsState{};
    std::optional<std::string> stored = kestel::assets::load_text_found("credits.txt");
    if (!stored) {
        // The roll is a courtesy page: without its text the game still runs, with an empty roll.
        LOG_E << "credits.txt not found: the credits page stays empty";
        return;
    }
    state.lines_ = ParseCredits(std::move(*stored));
}

void GameMenuRenderer_Credits::Update(SessionInfo const& info, SessionMutator&, kestel::input_state const& input,
                                      CreditsState& s, inputhandled_t&) const {
    // A hidden page is put back to zero and then still gets this frame's step, so scroll_ does not
    // build up while the page is out of sight.
    if (!HasFadeEntry(info) || PageAlpha(info.game_data_.menu_page_fades_, kPage) <= 0.0f)
        s.scroll_ = 0.0f;
    s.scroll_ += CreditsScrollStep(info.step_, input.primary_phase == kestel::einput_phase::held,
                                   input.primary_touch_rel.pos.y);
}

void GameMenuRenderer_Credits::CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame,
                                                CreditsState const& s, dummy_t&) const {
    float const a = PageAlpha(info.game_data_.menu_page_fades_, kPage);
    if (!HasFadeEntry(info) || a <= 0.01f)
        return;
    credits_config_t const& c = Config();
    float const x = 0.2f + GetPageSlideOffset(info, kPage);
    std::uint32_t const language = ns_loc::language_index_for_tag(info.game_data_.preferred_language_);
    std::string const header_font(ns_loc::font_for_language(language, "lobster"));
    std::string const body_font(ns_loc::font_for_language(language, "contrailone"));
    // On a portrait screen the texts keep to its width (MenuTextHeight) instead of growing with its height.
    math::Vec2<float> const screen = MenuScreenSize(info);
    float const k = MenuTextHeight(screen) / screen.y;
    for (std::size_t i = 0; i < s.lines_.size(); ++i) {
        float const t = static_cast<float>(i) - kLinesPerSecond * s.scroll_;
        float const y = EvalConfigLine(c.reinterval, t);  // y0 everywhere without the key
        if (y < -0.1f || y > 1.1f)
            continue;
        // Gone before a line's foot reaches the bottom bar (its top, 0.86): the bar's labels stay clear.
        float const f = RollEdgeFade(y, 0.1f, 0.82f, 0.1f);
        std::u32string const& line = s.lines_[i];
        std::size_t const marker = line.find(kCreditsHeaderMarker);
        bool const header = marker != std::u32string::npos;
        // Text from the marker on is cut off, so a line that begins with the marker shows nothing.
        std::size_t const count = header ? marker : line.size();
        AddTextToLayer(frame.frame, line.data(), count, header ? header_font : body_font, 1, 0, 0, x,
                       header ? y - 0.02f : y, (header ? 0.0504f : 0.042f) * k, c.colour.x, c.colour.y, c.colour.z,
                       a * f, header ? math::Vec2<std::int32_t>{0, 3} : math::Vec2<std::int32_t>{0, 1});
    }
}

}  // namespace game::ns_gamemenu
