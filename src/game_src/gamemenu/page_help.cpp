/*
 * Shows twelve touch gestures as rows of text with a small animated phone, and lets the player try
 * them. Update works while this is the current page: RecogniseHelpGesture reads the touches and
 * keeps taps, presses and the chosen gesture in HelpState; a match plays a sound and marks the
 * input handled. CreateRenderData reads that state and draws the rows through DrawRow and
 * DrawMarks, the chosen one highlighted. The gesture's numeric value links row, demonstration and
 * sound, so the order of the enum and of the row texts must agree.
 */
#include "game_src/gamemenu/page_help.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <string>

#include "game_src/events/sound_request.h"
#include "game_src/frame/frame_info.h"
#include "game_src/frame/frame_layers.h"
#include "game_src/gamemenu/detail/menu_page_impl.h"
#include "game_src/gamemenu/menu_services.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/general_handlers/igeneral_handler.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/session/game_data.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/update_context.h"
#include "gfx_src/text_layout.h"
#include "kestel_src/input_state.h"
#include "loc_src/languages.h"
#include "math_src/remap.h"
#include "misc_src/live_file.h"

namespace game::ns_gamemenu {
namespace {

constexpr std::uint8_t kPage = 6;
constexpr std::size_t kRows = 7;  // per group, the header included
constexpr float kTapAge = 0.15f;  // s: a tap is shorter, a hold longer
constexpr std::size_t kMaxTaps = 10;

// The texture names double as directions: HelpMarkDirection compares against them. kTap and kNone
// have no direction, so their marks stay in place.
constexpr std::string_view kUp = "help_up_r";
constexpr std::string_view kDown = "help_down_r";
constexpr std::string_view kLeft = "help_left_r";
constexpr std::string_view kRight = "help_right_r";
constexpr std::string_view kTap = "help_tap_r";
constexpr std::string_view kNone = kHelpNoMark;

using demo_t = std::vector<HelpKeyframe>;

// A frame per alpha with these marks, not moving.
void Marks(demo_t& d, std::string_view l, std::string_view r, std::initializer_list<float> alphas) {
    for (float const a : alphas)
        d.push_back({l, r, 0, a});
}
// DrawMarks plays ten frames a second, so n frames are a pause of n / 10 s.
void Empty(demo_t& d, int n) {
    for (int i = 0; i < n; ++i)
        d.push_back({kNone, kNone, 0, 0.0f});
}
// Both marks fade in, move four steps along their direction, rest and fade out: 16 frames.
void Stroke(demo_t& d, std::string_view l, std::string_view r) {
    // Whole steps from the resting place; DrawMarks interpolates between frames, so the mark
    // glides from frame 2 to frame 6, which takes 0.4 s.
    static constexpr std::uint32_t kSteps[16] = {0, 0, 0, 1, 2, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
    for (std::size_t i = 0; i < 16; ++i) {
        float const a = i == 0 || i == 15 ? 0.0f : (i == 1 || i == 14 ? 0.5f : 1.0f);
        d.push_back({l, r, kSteps[i], a});
    }
}

// Each sequence starts and ends at alpha 0, which hides the jump from the last frame back to the
// first. A gesture without a case here would get an empty sequence, and DrawMarks would then take
// a remainder by zero. Lengths differ: GetSpeed has 12 frames (1.2 s), Turn 30, Jump 20 and a
// double stroke 32.
demo_t MakeDemonstration(EHelpGesture g) {
    demo_t d;
    switch (g) {
    case EHelpGesture::GetSpeed:
        Marks(d, kTap, kNone, {0, 1, 0.5f, 0});
        Empty(d, 2);
        Marks(d, kNone, kTap, {0, 1, 0.5f, 0});
        Empty(d, 2);
        break;
    case EHelpGesture::Turn:
        Marks(d, kTap, kNone, {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0.5f, 0});
        Empty(d, 3);
        Marks(d, kNone, kTap, {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0.5f, 0});
        Empty(d, 3);
        break;
    case EHelpGesture::Brake: Stroke(d, kDown, kNone), Stroke(d, kNone, kDown); break;
    case EHelpGesture::Jump:
        Marks(d, kTap, kTap, {0, 1, 1, 1, 1, 1, 0.5f, 0});
        Empty(d, 12);
        break;
    case EHelpGesture::Slap:
        for (auto const& [l, r] : {std::pair{kTap, kNone}, std::pair{kNone, kTap}}) {
            Marks(d, l, r, {0, 1, 0});
            Empty(d, 1);
            Marks(d, l, r, {0, 1, 0.5f, 0});
            Empty(d, 5);
        }
        break;
    case EHelpGesture::QuickTurn: Stroke(d, kLeft, kNone), Stroke(d, kNone, kRight); break;
    case EHelpGesture::Spin: Stroke(d, kLeft, kLeft), Stroke(d, kRight, kRight); break;
    case EHelpGesture::Flip: Stroke(d, kUp, kUp), Stroke(d, kDown, kDown); break;
    case EHelpGesture::Crunch: Stroke(d, kRight, kLeft); break;
    case EHelpGesture::Spread: Stroke(d, kLeft, kRight); break;
    case EHelpGesture::Roll: Stroke(d, kUp, kDown), Stroke(d, kDown, kUp); break;
    case EHelpGesture::Rodeo: Stroke(d, kLeft, kUp), Stroke(d, kUp, kRight); break;
    }
    return d;
}

struct help_config_t {
    math::Vec2<float> phone_aspect;
    math::Vec2<float> left_finger;
    math::Vec2<float> right_finger;
};

// The keys are read on the first call and the values kept in the static. Finger positions are
// fractions of the phone's rectangle, not of the screen.
help_config_t const& Config() {
    using namespace misc::live_file;
    static help_config_t const c{
        .phone_aspect = get_vec2("help.phone_aspect_ratio", {}),
        .left_finger = get_vec2("help.animation.left_finger_pos", {}),
        .right_finger = get_vec2("help.animation.right_finger_pos", {}),
    };
    return c;
}

// Indexed by row: entry 0 serves the headers, 1 to 6 the gestures. DrawRow uses them as they are
// for the row's background and lightened for text and phone.
constexpr std::array<math::Vec3<float>, kRows> kRowColours = {{
    {241.0f / 255, 244.0f / 255, 251.0f / 255},
    {213.0f / 255, 222.0f / 255, 239.0f / 255},
    {178.0f / 255, 202.0f / 255, 238.0f / 255},
    {137.0f / 255, 175.0f / 255, 224.0f / 255},
    {97.0f / 255, 143.0f / 255, 202.0f / 255},
    {57.0f / 255, 88.0f / 255, 132.0f / 255},
    {0.8f * 57.0f / 255, 0.8f * 88.0f / 255, 0.8f * 132.0f / 255},
}};

// Moves each channel 70 % of the way to white: 57/255, about 0.224, becomes 0.224 + 0.7 * 0.776,
// about 0.767, and 1 stays 1.
math::Vec3<float> Lighten(math::Vec3<float> c) {
    return {c.x + 0.7f * (1 - c.x), c.y + 0.7f * (1 - c.y), c.z + 0.7f * (1 - c.z)};
}

float NonZero(float v) { return v == 0.0f ? 1.0f : v; }

// Each row's own phase in its loop, from its colour, so that rows of one column do not move in step.
std::uint64_t ColourHash(math::Vec3<float> c) {
    auto const h = [](float v) -> std::uint64_t {
        // 0.0 and -0.0 compare equal but differ in their bits; this test gives both the same hash.
        return v == 0.0f ? 0x9e3779b9ull : std::uint64_t{std::bit_cast<std::uint32_t>(v)} + 0x9e3779b9ull;
    };
    std::uint64_t H = h(c.x);
    H ^= (H >> 2) + (H << 6) + h(c.y);
    H ^= (H >> 2) + (H << 6) + h(c.z);
    return H;
}

// Where a row sits and how tall it is, in fractions of the screen.
struct row_place_t {
    math::Vec2<float> p;
    float k = 1.0f;           // of the landscape row height 0.12
    float column_width = 0.4f;
    float shift = 0.0f;       // the page's slide, screen widths
};

// Landscape has two columns of seven rows, with the margin m applied to the left one only. Both
// layouts end at the same height: 0.02 + 7 * 0.12 = 0.86 and 0.02 + 14 * 0.06 = 0.86. A square
// screen counts as landscape.
row_place_t RowPlace(std::size_t group, std::size_t row, float s, float m, math::Vec2<float> screen) {
    if (screen.x >= screen.y) {
        float const x = group == 0 ? s + m : s + 0.5f;
        return {{x, 0.02f + 0.12f * static_cast<float>(row)}, 1.0f, 0.4f, s};
    }
    // Portrait: one column of fourteen rows at half the height.
    float const i = static_cast<float>(group * kRows + row);
    return {{s + m, 0.02f + 0.06f * i}, 0.5f, 0.9f, s};
}

struct split_text_t {
    std::u32string title;
    std::u32string description;
};

// Cuts at the first '-' or ':', or failing these at a fullwidth colon. "Jump - Tap both poles at
// the same time" gives "Jump ", its trailing space kept, and "Tap both poles at the same time";
// "Skiing" is all title. A translated title that itself holds a hyphen is cut there.
split_text_t SplitEntry(std::u32string const& text) {
    std::size_t at = text.find_first_of(U"-:");
    if (at == std::u32string::npos)
        at = text.find(U'\uFF1A');
    if (at == std::u32string::npos)
        return {text, {}};
    std::size_t const from = text.find_first_not_of(U' ', at + 1);
    return {text.substr(0, at), from == std::u32string::npos ? std::u32string{} : text.substr(from)};
}

// The text at (x, y), vertically centred there, set smaller when it would pass `max_right`.
void AddRowText(FrameInfoMutator& frame, std::u32string const& text, std::string const& font, float x, float y,
                float size, math::Vec3<float> colour, math::Vec2<std::int32_t> shadow, float max_right,
                math::Vec2<float> screen) {
    if (text.empty())
        return;
    gfx::TextDrawItem probe;
    std::uint16_t const placement = static_cast<std::uint16_t>(3u << 8);
    gfx::LayoutText(probe, text.data(), text.size(), font, {x * screen.x, y * screen.y},
                    static_cast<std::int32_t>(screen.x), static_cast<std::int32_t>(screen.y), colour, size * screen.y,
                    1.0f, placement);
    float const right = probe.bounds.z / screen.x;
    // The size shrinks in proportion to the room: from x = 0.1 with right = 0.6 and max_right =
    // 0.5 the factor is 0.4 / 0.5 = 0.8. It stops at 0.3, so a very long text can still pass the
    // limit. The test right > x keeps the divisor positive.
    if (right > max_right && right > x)
        size *= std::max(0.3f, (max_right - x) / (right - x));
    AddTextToLayer(frame.frame, text.data(), text.size(), font, 3, 0, 3, x, y, size, colour.x, colour.y, colour.z,
                   1.0f, shadow);
}

void DrawMarks(FrameInfoMutator& frame, std::span<HelpKeyframe const> demo, math::Rect<float> phone,
               math::Vec3<float> colour, float now, math::Vec2<float> screen) {
    std::size_t const n = demo.size();
    // A whole number of seconds, 0 to 50. The active row is drawn in white, so its hash, and with
    // it its place in the loop, changes on selection.
    float const phase = static_cast<float>(ColourHash(colour) % 51);
    // With a phase of 5 and now = 12.34, F is 173.4 mod 32 = 13.4 for a double stroke: a = 13, b =
    // 14, t = 0.4, and alpha, on its way from 1 to 0.5, stands at 0.8.
    float const F = std::fmod((now + phase) * 10.0f, static_cast<float>(n));
    // The texture is taken from the nearest frame, not blended. F from n - 0.5 up rounds to n, and
    // the remainder wraps that to frame 0.
    std::size_t const k = static_cast<std::size_t>(std::round(F)) % n;
    std::size_t const a = std::clamp<std::size_t>(static_cast<std::size_t>(std::floor(F)), 0, n - 1);
    // Past the last frame b stays at n - 1 instead of wrapping, so the last frame is held until
    // the loop restarts.
    std::size_t const b = std::clamp<std::size_t>(static_cast<std::size_t>(std::ceil(F)), 0, n - 1);
    float const t = F - static_cast<float>(a);
    float const rw = NonZero(phone.x1 - phone.x0);
    float const rh = NonZero(phone.y1 - phone.y0);
    math::Vec2<float> const step{0.04f * rw / rh, 0.04f};
    float const alpha = demo[a].alpha + (demo[b].alpha - demo[a].alpha) * t;
    auto const offset = [](std::string_view texture, std::uint32_t steps) {
        math::Vec2<float> const d = HelpMarkDirection(texture);
        return math::Vec2<float>{d.x * static_cast<float>(steps), d.y * static_cast<float>(steps)};
    };
    help_config_t const& c = Config();
    for (int finger = 0; finger < 2; ++finger) {
        auto const tex = [finger](HelpKeyframe const& f) { return finger == 0 ? f.left : f.right; };
        std::string_view const texture = tex(demo[k]);
        if (texture == kNone)
            continue;
        math::Vec2<float> const oa = offset(tex(demo[a]), demo[a].steps);
        math::Vec2<float> const ob = offset(tex(demo[b]), demo[b].steps);
        math::Vec2<float> const rest = finger == 0 ? c.left_finger : c.right_finger;
        math::Vec2<float> const pos{rest.x + step.x * (oa.x + (ob.x - oa.x) * t),
                                    rest.y + step.y * (oa.y + (ob.y - oa.y) * t)};
        float const cx = phone.x0 + pos.x * (phone.x1 - phone.x0);
        float const cy = phone.y0 + pos.y * (phone.y1 - phone.y0);
        // The mark is a quarter of the phone's height, and hw is converted from screen heights to
        // widths so that it is square in pixels.
        float const hh = 0.125f * (phone.y1 - phone.y0);
        float const hw = hh * screen.y / screen.x;
        AddTextureSpriteToLayer(frame.frame, texture, {cx - hw, cy - hh, cx + hw, cy + hh},
                                {colour.x, colour.y, colour.z, alpha}, 3, 0.0f, {0, 0, 1, 1});
    }
}

struct row_fonts_t {
    std::string header;
    std::string title;
    std::string description;
};

void DrawRow(FrameInfoMutator& frame, HelpState const& s, std::size_t group, std::size_t row, row_place_t const& at,
             row_fonts_t const& fonts, float now, math::Vec2<float> screen) {
    math::Vec2<float> const p = at.p;
    float const k = at.k;
    float const height = 0.12f * k;
    std::optional<EHelpGesture> const gesture = HelpRowGesture(group, row);
    // Testing gesture first matters: a header row has none, and while demo_ is empty as well, the
    // two empty optionals would compare equal and light up the headers.
    bool const active = gesture && s.demo_ == gesture;
    split_text_t const text = SplitEntry(ns_game_texts::Translate(HelpRowKey(group, row)));
    help_config_t const& c = Config();
    // The row's height times the aspect, converted to screen widths: an aspect of 2:1 on 1920 x
    // 1080 in landscape gives 2 * 0.12 * 1080 / 1920 = 0.135.
    float const phone_w = NonZero(c.phone_aspect.x) / NonZero(c.phone_aspect.y) * height * screen.y / screen.x;
    math::Vec3<float> const colour = !gesture ? Lighten(kRowColours[0])
                                     : active ? math::Vec3<float>{1.0f, 1.0f, 1.0f}
                                              : Lighten(kRowColours[row]);
    // The column's right end where the page rests; while it slides the texts keep their size.
    float const max_right = std::min(p.x - at.shift + at.column_width * 1.15f, 0.99f) + at.shift;
    // A gesture's title starts right of the phone and leaves the row's lower part to the
    // description; a header stands at mid-row from the column's left edge.
    math::Vec2<float> const title_at = gesture ? math::Vec2<float>{p.x + phone_w, p.y + 0.03f * k}
                                               : math::Vec2<float>{p.x, p.y + 0.06f * k};
    AddRowText(frame, text.title, gesture ? fonts.title : fonts.header, title_at.x, title_at.y,
               (gesture ? 0.07f : 0.084f) * k, colour,
               gesture ? math::Vec2<std::int32_t>{0, 1} : math::Vec2<std::int32_t>{0, 4}, max_right, screen);
    AddRowText(frame, text.description, fonts.description, title_at.x, p.y + 0.09f * k, 0.0315f * k, colour,
               gesture ? math::Vec2<std::int32_t>{0, 1} : math::Vec2<std::int32_t>{0, 4}, max_right, screen);

    if (gesture) {
        float const cx = p.x + 0.5f * phone_w;
        float const cy = p.y + 0.5f * height;
        math::Rect<float> const phone{cx - 0.45f * phone_w, cy - 0.45f * height, cx + 0.45f * phone_w,
                                      cy + 0.45f * height};
        AddTextureSpriteToLayer(frame.frame, "help_phone_r", phone, {colour.x, colour.y, colour.z, 1.0f}, 2, 0.0f,
                                {0, 0, 1, 1});
        DrawMarks(frame, HelpDemonstration(*gesture), phone, colour, now, screen);
    }

    // An inactive row gets an age far past both ramps and so their end values: its own colour at
    // alpha 0.3. A chosen row flashes white at 0.6 and settles: 0.25 s in, f is 0.5 and alpha
    // 0.525.
    float const d = active ? now - s.demo_start_ : 1000.0f;
    math::Vec3<float> const base = kRowColours[gesture ? row : 0];
    float const f = math::remap_clamped(d, 0.0f, 0.5f, 0.0f, 1.0f);
    float const alpha = math::remap_clamped(d, 0.0f, 1.0f, 0.6f, 0.3f);
    float const bx = p.x + 0.5f * at.column_width;
    float const by = p.y + 0.5f * height;
    float const hw = 0.5f * at.column_width * 1.2f;
    float const hh = 0.5f * height * 1.1f;
    AddTextureSpriteToLayer(frame.frame, "glyph_gradient_square_r", {bx - hw, by - hh, bx + hw, by + hh},
                            {1 + (base.x - 1) * f, 1 + (base.y - 1) * f, 1 + (base.z - 1) * f, alpha}, 1, 0.0f,
                            {0, 0, 1, 1});
}

void PlayGestureSound(SessionInfo const& info, SessionMutator& mutator, EHelpGesture gesture) {
    sound_request_t sound;
    sound.time = info.time_;
    sound.SetName(HelpGestureSound(gesture));
    sound.volume = 1.0f;
    sound.menu = 1;
    sound.value_a = 0.0f;
    sound.value_b = 1.0f;
    sound.one_shot = 1;
    sound.mix_group = 1;
    mutator.PlaySound(sound);
}

// Touch ages are in nanoseconds, the limits they are held against in seconds.
float Seconds(std::int64_t ns) { return static_cast<float>(ns) * 1e-9f; }

math::Vec2<float> Movement(kestel::touch_t const& t) {
    return {t.pos.x - t.start_pos.x, t.pos.y - t.start_pos.y};
}

std::optional<EHelpGesture> MatchFingers(kestel::input_state const& input) {
    auto const& touches = input.touches_rel;
    // The peak is tested beside the present count: one finger left with a peak of two fits neither
    // the one-finger nor the two-finger cases, so lifting one finger does not turn a pair into a
    // single drag.
    std::uint64_t const peak = input.peak_touch_count;
    if (touches.size() == 2 && peak == 2) {
        // Left and right go by where the fingers are now, not by where they started, so fingers
        // that cross swap roles.
        bool const first_left = touches[0].pos.x <= touches[1].pos.x;
        ESwipe const l = ClassifySwipe(Movement(touches[first_left ? 0 : 1]));
        ESwipe const r = ClassifySwipe(Movement(touches[first_left ? 1 : 0]));
        struct pair_t {
            ESwipe l, r;
            EHelpGesture g;
        };
        // Pairs not listed match nothing. Rodeo takes only an outward side move: the right finger
        // to the right or the left finger to the left, the other going up.
        static constexpr pair_t kPairs[] = {
            {ESwipe::Up, ESwipe::Up, EHelpGesture::Flip},       {ESwipe::Down, ESwipe::Down, EHelpGesture::Flip},
            {ESwipe::Left, ESwipe::Left, EHelpGesture::Spin},   {ESwipe::Right, ESwipe::Right, EHelpGesture::Spin},
            {ESwipe::Up, ESwipe::Down, EHelpGesture::Roll},     {ESwipe::Down, ESwipe::Up, EHelpGesture::Roll},
            {ESwipe::Up, ESwipe::Right, EHelpGesture::Rodeo},   {ESwipe::Left, ESwipe::Up, EHelpGesture::Rodeo},
            {ESwipe::Left, ESwipe::Right, EHelpGesture::Spread}, {ESwipe::Right, ESwipe::Left, EHelpGesture::Crunch},
        };
        for (pair_t const& pr : kPairs)
            if (pr.l == l && pr.r == r)
                return pr.g;
    }
    if (touches.size() == 1 && peak == 1) {
        ESwipe const m = ClassifySwipe(Movement(touches[0]));
        if (m == ESwipe::Left || m == ESwipe::Right)
            return EHelpGesture::QuickTurn;
        if (m == ESwipe::Down)
            return EHelpGesture::Brake;
    }
    if (touches.size() == 2 && peak == 2 && ClassifySwipe(Movement(touches[0])) == ESwipe::Still &&
        ClassifySwipe(Movement(touches[1])) == ESwipe::Still) {
        // Two resting fingers may be the start of a drag, so Jump waits until the older touch
        // passes 0.25 s or one is lifted. At 0.1 s with both down the result is still empty.
        float const oldest = Seconds(std::max(touches[0].age, touches[1].age));
        bool const released = touches[0].phase == kestel::einput_phase::ended ||
                              touches[1].phase == kestel::einput_phase::ended;
        if (oldest > 0.25f || released)
            return EHelpGesture::Jump;
    }
    return std::nullopt;
}

}  // namespace

std::span<HelpKeyframe const> HelpDemonstration(EHelpGesture gesture) {
    // Built on the first call and kept for the whole run, so the spans handed out stay valid.
    // Entry i belongs to gesture value i; a further gesture needs a larger array.
    static std::array<demo_t, 12> const kDemos = [] {
        std::array<demo_t, 12> demos;
        for (std::size_t i = 0; i < demos.size(); ++i)
            demos[i] = MakeDemonstration(static_cast<EHelpGesture>(i));
        return demos;
    }();
    return kDemos[static_cast<std::size_t>(gesture)];
}

math::Vec2<float> HelpMarkDirection(std::string_view texture) {
    if (texture == kUp)
        return {0.0f, -1.0f};
    if (texture == kDown)
        return {0.0f, 1.0f};
    if (texture == kLeft)
        return {-1.0f, 0.0f};
    if (texture == kRight)
        return {1.0f, 0.0f};
    return {0.0f, 0.0f};
}

std::string_view HelpRowKey(std::size_t group, std::size_t row) {
    // These are dictionary keys that also read as English texts, so changing a word changes the
    // key looked up. Each row must describe the gesture HelpRowGesture computes for it.
    static constexpr std::string_view kKeys[2][kRows] = {
        {"Skiing", "Get speed - Tap left / right / left / right...", "Turn - Hold any pole",
         "Brake - Drag any pole downwards", "Jump - Tap both poles at the same time", "Slap - Double tap any pole",
         "Quick Turn - Drag any pole outward"},
        {"Air tricks", "Spin - Drag any pole outward", "Flip - Drag both poles upward or downward",
         "Crunch - Drag both poles inwards", "Spread - Drag both poles outwards",
         "Roll - Drag one pole up and the other pole down", "Rodeo - Drag one pole up and the other to the side"},
    };
    return group < 2 && row < kRows ? kKeys[group][row] : std::string_view{};
}

std::optional<EHelpGesture> HelpRowGesture(std::size_t group, std::size_t row) {
    if (group > 1 || row == 0 || row >= kRows)
        return std::nullopt;
    // Six gestures per group, the header row skipped: group 1, row 2 gives 6 + 2 - 1 = 7, the Flip
    // row.
    return static_cast<EHelpGesture>(group * 6 + row - 1);
}

std::string_view HelpGestureSound(EHelpGesture gesture) {
    static constexpr std::string_view kSounds[6] = {"stargroup_catch00", "stargroup_catch01", "stargroup_catch02",
                                                    "stargroup_catch03", "stargroup_catch04", "stargroup_catch05"};
    // The second group reuses the six sounds: rows at the same place in both groups sound alike.
    return kSounds[static_cast<std::size_t>(gesture) % 6];
}

// Picks the nearest of five points: no movement, or 0.05 of the screen in one of the four
// directions. Along an axis the border lies at 0.025: (0.02, 0) is Still, as 0.0004 < 0.0009, and
// (0.03, 0) is Right. On a tie the earlier entry wins, so an even diagonal of (0.04, 0.04) counts
// as Down.
ESwipe ClassifySwipe(math::Vec2<float> v) {
    static constexpr std::pair<ESwipe, math::Vec2<float>> kCandidates[] = {
        {ESwipe::Still, {0, 0}}, {ESwipe::Up, {0, -1}}, {ESwipe::Down, {0, 1}},
        {ESwipe::Left, {-1, 0}}, {ESwipe::Right, {1, 0}},
    };
    ESwipe best = ESwipe::Still;
    float best_d = INFINITY;
    for (auto const& [swipe, c] : kCandidates) {
        float const dx = v.x - 0.05f * c.x;
        float const dy = v.y - 0.05f * c.y;
        if (float const d = dx * dx + dy * dy; d < best_d) {
            best_d = d;
            best = swipe;
        }
    }
    return best;
}

std::optional<EHelpGesture> RecogniseHelpGesture(HelpState& s, kestel::input_state const& input, float now,
                                                 bool handled) {
    auto const& touches = input.touches_rel;
    // After a match, calls return early as long as a finger is down, so the rest of the same
    // touch, such as a drag's further travel, is not matched again.
    if (touches.empty())
        s.busy_ = false;
    else if (s.busy_)
        return std::nullopt;

    bool get_speed = false;
    if (touches.size() == 1 && input.peak_touch_count < 2 && touches[0].phase == kestel::einput_phase::ended &&
        ClassifySwipe(Movement(touches[0])) == ESwipe::Still && Seconds(touches[0].age) <= kTapAge) {
        s.taps_.push_back({touches[0].pos.x, touches[0].pos.y, now});
        if (s.taps_.size() > kMaxTaps)
            s.taps_.erase(s.taps_.begin());
    }
    if (s.taps_.size() >= 2) {
        help_tap_t const& a = s.taps_[s.taps_.size() - 2];
        help_tap_t const& b = s.taps_.back();
        bool const same_half = (a.x < 0.5f && b.x < 0.5f) || (a.x > 0.5f && b.x > 0.5f);
        get_speed = b.time - a.time <= 0.5f && !same_half;
    }
    // No lift is needed, and a hold outranks match below: a one-finger drag has to leave the Still
    // zone before 0.15 s or it is taken for Turn.
    bool const hold = touches.size() == 1 && input.peak_touch_count < 2 && Seconds(touches[0].age) >= kTapAge &&
                      ClassifySwipe(Movement(touches[0])) == ESwipe::Still;
    std::optional<EHelpGesture> const match = MatchFingers(input);

    bool double_press = false;
    if (input.primary_phase == kestel::einput_phase::began ||
        input.primary_phase == kestel::einput_phase::began_ended) {
        // Taken before last_press_time_ is overwritten below; the other order would always give 0.
        float const dt = now - s.last_press_time_;
        math::Vec2<float> const pos = input.primary_touch_rel.pos;
        float const dx = pos.x - s.last_press_pos_.x;
        float const dy = pos.y - s.last_press_pos_.y;
        s.last_press_time_ = now;
        s.last_press_pos_ = pos;
        // 0.01 is a squared distance, so the presses must lie within 0.1 of each other: 0.2 s and
        // (0.05, 0.05) apart pass, with 0.005.
        double_press = dt > 0.0f && dt < 0.3f && dx * dx + dy * dy < 0.01f;
    }

    // Checked only after the records above are updated, so taps and presses that something else
    // handled still count as the first half of a later pair.
    if (handled)
        return std::nullopt;
    std::optional<EHelpGesture> chosen;
    if (get_speed)
        chosen = EHelpGesture::GetSpeed;
    else if (hold)
        chosen = EHelpGesture::Turn;
    else if (double_press)
        chosen = EHelpGesture::Slap;
    else
        chosen = match;
    if (chosen) {
        s.demo_start_ = now;
        s.demo_ = chosen;
        s.busy_ = true;
    }
    return chosen;
}

template class MenuPage<HelpState, dummy_t>;

void GameMenuRenderer_Help::LoadGL(IGeneralHandler_LoadParams&, HelpState& state) {
    // The marks and the phone load with the game's other interface textures.
    state = HelpState{};
}

void GameMenuRenderer_Help::Update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const& input,
                                   HelpState& s, inputhandled_t& handled) const {
    if (SessionInfo::CurrentMenuPage(info.event_history_) != kPage)
        return;
    if (std::optional<EHelpGesture> const g = RecogniseHelpGesture(s, input, info.time_, handled.handled != 0)) {
        PlayGestureSound(info, mutator, *g);
        handled.handled = 1;
    }
}

void GameMenuRenderer_Help::CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame, HelpState const& s,
                                             dummy_t&) const {
    auto const& fades = info.game_data_.menu_page_fades_;
    // The alpha only decides whether the page is drawn; the rows take no alpha from it and move
    // with shift.
    if (PageAlpha(fades, kPage) <= 0.01f)
        return;
    float const shift = GetPageSlideOffset(info, kPage);
    // A wider left margin keeps the first column clear of the notch.
    float const m = info.context_.preferences_.GetHasNotch() ? 0.07f : 0.02f;
    math::Vec2<float> const screen = MenuScreenSize(info);
    std::uint32_t const language = ns_loc::language_index_for_tag(info.game_data_.preferred_language_);
    row_fonts_t const fonts{std::string(ns_loc::font_for_language(language, "lobster")),
                            std::string(ns_loc::font_for_language(language, "staatliches")),
                            std::string(ns_loc::font_for_language(language, "contrailone"))};
    for (std::size_t group = 0; group < 2; ++group)
        for (std::size_t row = 0; row < kRows; ++row)
            DrawRow(frame, s, group, row, RowPlace(group, row, shift, m, screen), fonts, info.time_, screen);
}

}  // namespace game::ns_gamemenu
