/*
 * Loads a scrambled text once, cuts it into wrapped lines and scrolls them up the screen. The
 * update changes only the scroll value and the hidden flag; drawing turns each line's index and
 * the scroll into a line position, and that into a screen height through a configured interval.
 * Splitting, scrolling and the height mapping are free functions that need no session, so they can
 * be called on their own. Loading must come first, since nothing is drawn while the line list is
 * empty.
 */
#include "game_src/gamemenu/page_privacy_policy.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "game_src/frame/frame_info.h"
#include "game_src/frame/frame_layers.h"
#include "game_src/gamemenu/detail/menu_page_impl.h"
#include "game_src/gamemenu/menu_button.h"
#include "game_src/gamemenu/menu_services.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/session/game_data.h"
#include "game_src/session/session_info.h"
#include "game_src/update_context.h"
#include "kestel_src/assets.h"
#include "kestel_src/input_state.h"
#include "misc_src/live_file.h"
#include "misc_src/scramble.h"
#include "util_src/exception.h"
#include "util_src/string_util.h"

namespace game::ns_gamemenu {

template class MenuPage<PrivacyPolicyState, dummy_t>;

namespace {

// Tied to the 0.021 width factor in CreateRenderData: longer lines would need smaller letters to
// fit a narrow screen.
constexpr int kWrapWidth = 90;
constexpr float kLineHeight = 0.03f;
constexpr float kHeadingScale = 1.1f;
constexpr float kBottomBar = 0.9f;
// Line position to screen height when the configuration has no usable interval: the first line a
// fifth of the way down, 28 lines to the screen.
constexpr math::Vec4<float> kFallbackInterval{-6.0f, 22.0f, 0.0f, 1.0f};

// Read once, on the first call, and kept for the rest of the run. The all-zero default has equal
// ends, which makes PrivacyPolicyLineY use the fallback interval.
math::Vec4<float> Interval() {
    static math::Vec4<float> const v = misc::live_file::get_vec4("privacy_policy.reinterval", {0, 0, 0, 0});
    return v;
}

// Needs an exact match of the whole line, case included. Comparing the sizes first keeps
// std::equal from reading past a shorter line.
bool IsHeading(std::u32string const& line) {
    return std::any_of(kPrivacyPolicyHeadings.begin(), kPrivacyPolicyHeadings.end(), [&](std::string_view h) {
        return line.size() == h.size() && std::equal(h.begin(), h.end(), line.begin());
    });
}

std::optional<float> FadeOf(std::span<PageFade const> fades, std::uint8_t page) {
    for (PageFade const& f : fades)
        if (f.page_id == page)
            return f.alpha;
    return std::nullopt;
}

}  // namespace

std::vector<std::u32string> PrivacyPolicyLines(std::string const& text) {
    std::vector<std::u32string> lines;
    // A CR LF pair ends one line, not two.
    for (std::string const& raw : util::split_lines(util::ReplaceAllCopy(text, "\r\n", "\n"), 1)) {
        std::vector<std::string> const pieces = util::word_wrap(util::trim_whitespace(raw), kWrapWidth, 1);
        // Wrapping an empty line yields no pieces; the empty entry keeps the gap between
        // paragraphs.
        if (pieces.empty())
            lines.emplace_back();
        for (std::string const& p : pieces)
            lines.push_back(util::to_u32string(p));
    }
    return lines;
}

float PrivacyPolicyLineY(float p, math::Vec4<float> interval) {
    // Equal ends would divide by zero below. With the fallback, position 8 gives (8 + 6) / 28 =
    // 0.5, the middle of the screen.
    math::Vec4<float> const v = std::abs(interval.y - interval.x) > 1e-6f ? interval : kFallbackInterval;
    return v.z + (v.w - v.z) * (p - v.x) / (v.y - v.x);
}

// While not hidden, one finger gives 6.7 per second and two give -5.3. At 2.5 lines per unit, the
// untouched page moves 1.75 lines per second.
float PrivacyPolicyScroll(float scroll, float dt, bool hidden, std::span<float const> finger_y) {
    if (!hidden)
        scroll += 0.7f * dt;
    // Also true without fingers, hence the count tests below. A single finger on the bottom bar
    // cancels the effect of all the others.
    bool const clear = std::all_of(finger_y.begin(), finger_y.end(), [](float y) { return y < kBottomBar; });
    if (finger_y.size() == 1 && clear)
        scroll += 6.0f * dt;
    else if (finger_y.size() >= 2 && clear)
        scroll -= 6.0f * dt;
    return scroll;
}

void GameMenuRenderer_PrivacyPolicy::LoadGL(IGeneralHandler_LoadParams&, PrivacyPolicyState& state) {
    state = PrivacyPolicyState{};
    std::optional<std::string> text = kestel::assets::load_text_found("privacy_policy.txt");
    std::string* strptr = text ? &*text : nullptr;
    KESTEL_ASSERT(strptr);
    // Works in place and must run before the text is split, as line ends can only be found in the
    // plain text.
    misc::scramble::unscramble(*strptr);
    state.lines_ = PrivacyPolicyLines(*strptr);
    // The first visit starts from the top like every later one.
    state.scroll_ = 0.0f;
}

void GameMenuRenderer_PrivacyPolicy::Update(SessionInfo const& info, SessionMutator&,
                                            kestel::input_state const& input, PrivacyPolicyState& s,
                                            inputhandled_t&) const {
    std::optional<float> const fade = FadeOf(info.game_data_.menu_page_fades_, kPagePrivacyPolicy);
    // Repeated in every update while the page is out of sight, so touches on other pages cannot
    // build up scroll. The step below still runs afterwards, leaving at most one update's
    // movement.
    if (!fade || *fade <= 0.0f)
        s.scroll_ = 0.0f;
    s.hidden_ = info.context_.preferences_.GetBool("konami_code", false);
    std::vector<float> fingers;
    for (kestel::touch_t const& t : input.touches_rel)
        fingers.push_back(t.pos.y);
    s.scroll_ = PrivacyPolicyScroll(s.scroll_, info.step_, s.hidden_, fingers);
}

void GameMenuRenderer_PrivacyPolicy::CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame,
                                                      PrivacyPolicyState const& s, dummy_t&) const {
    std::optional<float> const fade = FadeOf(info.game_data_.menu_page_fades_, kPagePrivacyPolicy);
    if (!fade || *fade <= 0.01f || s.hidden_ || s.lines_.empty())
        return;
    float const a = *fade;
    float const x = 0.025f + 0.25f * GetPageSlideOffset(info, kPagePrivacyPolicy);
    // The lines are wrapped for a landscape screen: on a narrow one the letters shrink until a whole
    // line fits across.
    math::Vec2<float> const screen = MenuScreenSize(info);
    // A 2000 by 1000 screen keeps 0.03, since 0.021 * 2 is larger; a 1000 by 2000 one gets 0.0105.
    float const height = std::min(kLineHeight, 0.021f * screen.x / screen.y);
    math::Vec4<float> const interval = Interval();
    for (std::size_t i = 0; i < s.lines_.size(); ++i) {
        float const p = static_cast<float>(i) - 2.5f * s.scroll_;
        float const y = PrivacyPolicyLineY(p, interval);
        // Skips far-off lines before the costlier heading test and text layout.
        if (y < -0.1f || y > 1.1f)
            continue;
        float const f = FadeInOut(y, 0.1f, 0.9f, 0.1f);
        if (f <= 0.0f)
            continue;
        std::u32string const& line = s.lines_[i];
        bool const heading = IsHeading(line);
        AddTextToLayer(frame.frame, line.data(), line.size(), "contrailone", 1, 0, 0, x, y,
                       heading ? height * kHeadingScale : height, 1.0f, 1.0f, 1.0f, a * f,
                       heading ? math::Vec2<std::int32_t>{2, 2} : math::Vec2<std::int32_t>{0, 0});
    }
}

}  // namespace game::ns_gamemenu
