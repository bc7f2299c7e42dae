/*
 * Builds, handles and draws the menu's title page. While the page is current and its input is
 * unclaimed, Update rebuilds the button list from the tuning values, the saved preferences and the
 * current time, then passes the pointer input to those buttons. CreateRenderData only reads that
 * list and adds the links' backing, the buttons, the logotype and the game service's status line
 * to the frame, faded and slid with the page. Work that needs the platform, such as opening a web
 * page or the sign-in view, is posted as a job to the main thread. The functions outside the
 * anonymous namespace compute layout, colours and texts from their arguments alone.
 */
#include "game_src/gamemenu/page_splash.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <utility>

#include "game_src/events/event_history.h"
#include "game_src/frame/frame_info.h"
#include "game_src/frame/frame_layers.h"
#include "game_src/session/game_data.h"
#include "game_src/gamemenu/detail/menu_page_impl.h"
#include "game_src/gamemenu/menu_services.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/general_handlers/general_handler_load_params.h"
#include "game_src/general_handlers/igeneral_handler.h"
#include "game_src/globals.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "gfx_src/text_layout.h"
#include "gfx_src/texture_pool.h"
#include "gl_src/sorted_names.h"
#include "kestel_src/device_utils.h"
#include "kestel_src/env.h"
#include "kestel_src/gamecenter.h"
#include "kestel_src/input_state.h"
#include "loc_src/languages.h"
#include "misc_src/live_file.h"
#include "math_src/remap.h"
#include "util_src/exception.h"
#include "util_src/log.h"

namespace game::ns_gamemenu {
namespace {

// Names both the texture whose size is measured in LoadGL and the quad drawn in CreateRenderData,
// so the two must stay the same.
constexpr std::string_view kLogotype = "zuv_logotype_rgba";
constexpr float kLinkStep = 0.047f;  // x distance of two link buttons, screen widths
// Screen width over height from which SplashLogoRect uses the narrower logotype.
constexpr float kWideScreen = 1.55f;
// The sequel's store page.
constexpr std::string_view kSequelAddress = "https://brenholt.example/zuvella2";

// Tuning values of the page. Positions and sizes are fractions of the screen unless noted at the
// field.
struct splash_config_t {
    // Both components are in screen widths: SplashLinkRect multiplies y by the aspect ratio to get
    // screen heights.
    math::Vec2<float> upperbuttons_size;
    math::Vec4<float> companylogo_color;
    math::Vec4<float> rate_color0;
    math::Vec4<float> rate_color1;
    math::Vec2<float> rate_center;
    math::Vec2<float> rate_size;
    math::Vec4<float> sequel_color0;
    math::Vec4<float> sequel_color1;
    math::Vec2<float> logo_center;
    math::Vec4<float> links_backing_color;
    std::string font_lower;
    // A fraction of the logotype's width and height, not of the screen.
    math::Vec2<float> lower_text_offset;
};

// Reads the values at the first call and keeps them for the rest of the run, so a later change to
// the settings has no effect here. The designated initialisers must follow the order of the
// struct's fields.
splash_config_t const& Config() {
    using namespace misc::live_file;
    static splash_config_t const c{
        .upperbuttons_size = get_vec2("gamemenu.splash.upperbuttons_size", {}),
        .companylogo_color = get_vec4("gamemenu.splash.companylogo_color", {}),
        .rate_color0 = get_vec4("gamemenu.splash.rate_us.color0", {}),
        .rate_color1 = get_vec4("gamemenu.splash.rate_us.color1", {}),
        .rate_center = get_vec2("gamemenu.splash.rate_us.rect_center", {}),
        .rate_size = get_vec2("gamemenu.splash.rate_us.rect_sz", {}),
        .sequel_color0 = get_vec4("gamemenu.splash.zuv2_add.color0", {}),
        .sequel_color1 = get_vec4("gamemenu.splash.zuv2_add.color1", {}),
        .logo_center = get_vec2("gamemenu.splash.logo.center_xy", {}),
        .links_backing_color = get_vec4("gamemenu.splash.links_backing_color", {}),
        .font_lower = get_string("gamemenu.splash.font_lower", ""),
        .lower_text_offset = get_vec2("gamemenu.splash.lower_text_bitmap_offset01", {}),
    };
    return c;
}

// Blends between the two colours, alpha included, along a sine of t: t = 0 gives the halfway
// colour, sin t = 1 gives c1 and sin t = -1 gives c0. One cycle takes 2 pi, about 6.3 units of t.
math::Vec4<float> Pulse(math::Vec4<float> c0, math::Vec4<float> c1, float t) {
    float const k = (std::sin(t) + 1.0f) * 0.5f;
    return {c0.x + (c1.x - c0.x) * k, c0.y + (c1.y - c0.y) * k, c0.z + (c1.z - c0.z) * k, c0.w + (c1.w - c0.w) * k};
}

// Finds the font to use in place of `font` for the player's preferred language. The result is an
// owned string, so it does not depend on how long the argument lives.
std::string LanguageFont(SessionInfo const& info, std::string_view font) {
    std::uint32_t const language = ns_loc::language_index_for_tag(info.game_data_.preferred_language_);
    return std::string(ns_loc::font_for_language(language, font));
}

// Opens the link's web page on the main thread, through the platform's URL opener.
void OpenSite(std::string_view texture) {
    if (!kestel::env::exists())
        return;
    // The job runs later, so it takes its own copy of the texture name instead of a view into the
    // caller's string. A link texture without an entry in SplashLinkAddress trips the assertion
    // here, at the press, not when the button is built.
    kestel::env::the().add_main_thread_job([texture = std::string(texture)](kestel::env&) {
        std::string_view const address = SplashLinkAddress(texture);
        KESTEL_ASSERT(!address.empty());
        kestel::apple_util::open_url(address);
    });
}

// Null when there is no environment or it holds no service, so callers test the result before use.
// The shared pointer keeps the service alive while the caller works with it.
std::shared_ptr<kestel::kestel_ios_gamecenter> GameService() {
    if (!kestel::env::exists())
        return nullptr;
    return kestel::env::the().gamecenter();
}

void SignIn(SessionInfo const&, SessionMutator&) {
    auto const service = GameService();
    if (!service || !service->is_init() || service->is_signedin() || service->is_auth_running())
        return;
    // The same conditions are tested again inside the job, because sign-in may have started or
    // finished between the press and the moment the main thread runs it. Without the second test
    // the sign-in view could be started twice.
    Globals::Instance().PostToMainThread([](Globals&, kestel::env& env) {
        if (auto const& gc = env.gamecenter(); gc && gc->is_init() && !gc->is_signedin() && !gc->is_auth_running())
            gc->start_auth_gui();
    });
}

// Stores the flag that BuildButtons reads back as a bool, which keeps the rating button from being
// offered again.
void RateUs(SessionInfo const&, SessionMutator& mutator) {
    mutator.preferences_local_.SetInt("is_ask_for_rating_button_pressed", 1);
    // There is no store review on this platform.
    LOG_I << "Store review requested";
}

math::Rect<float> CentredRect(math::Vec2<float> c, float w, float h) {
    return {c.x - w / 2, c.y - h / 2, c.x + w / 2, c.y + h / 2};
}

// Makes the whole list anew, since labels, colours and sizes depend on the time, the language and
// the preferences. The buttons keep no state of their own between calls; what is held or fired
// lives in SplashState as rectangles.
void BuildButtons(SessionInfo const& info, SplashState& s) {
    splash_config_t const& c = Config();
    math::Vec2<float> const screen = MenuScreenSize(info);
    float const r = screen.x / screen.y;
    float const t = info.time_;
    s.buttons_.clear();
    for (std::size_t i = 0; i < std::size(kSplashLinkTextures); ++i) {
        std::string_view const texture = kSplashLinkTextures[i];
        // The texture name doubles as the link's key: DrawLinksBacking recognises link buttons by
        // it and OpenSite looks up the address with it.
        s.buttons_.push_back(MakeButtonRecord(SplashLinkRect(i, c.upperbuttons_size, r), texture, c.companylogo_color,
                                              [texture](SessionInfo const&, SessionMutator&) { OpenSite(texture); }));
    }
    // Added whether or not the player is signed in, because SignIn itself returns when there is
    // nothing to start.
    s.buttons_.push_back(MakeButtonRecord({0.2f, 0.3f, 0.8f, 0.6f}, "", {1.0f, 1.0f, 0.0f, 1.0f}, SignIn));

    PreferencesLocal const& prefs = info.context_.preferences_;
    if (ShowsRatingButton(prefs.GetUInt("num_session_starts", 0), prefs.GetBool("is_ask_for_rating_button_pressed", false))) {
        std::u32string label = ns_game_texts::Translate("Like us? Rate us!");
        // Lays the label out once only to measure it, so that the button fits the translated text.
        // Bounds are in pixels: a text 400 pixels wide on a 2000 pixel screen gives 0.2 x 1.02 =
        // 0.204 screen widths.
        gfx::TextDrawItem probe;
        gfx::LayoutText(probe, label.data(), label.size(), "mplus", {0, 0}, static_cast<std::int32_t>(screen.x),
                        static_cast<std::int32_t>(screen.y), {1, 1, 1}, c.rate_size.y * screen.y, 1.0f, 0);
        float const width = (probe.bounds.z - probe.bounds.x) / screen.x * 1.02f;
        MenuButton b = MakeButtonRecordWithState(CentredRect(c.rate_center, width, c.rate_size.y), std::move(label),
                                                 Pulse(c.rate_color0, c.rate_color1, t), RateUs);
        // The ink is chosen from both ends of the pulse, not from the current colour, so it does
        // not flip while the background pulses.
        b.label_colour = SplashLabelInk(c.rate_color0, c.rate_color1);
        b.texture_name = PickClosestAspectTexture(kRoundedBackgrounds.data(),
                                                  kRoundedBackgrounds.data() + kRoundedBackgrounds.size(), b.rect,
                                                  screen.x, screen.y);
        s.buttons_.push_back(std::move(b));
    }

    std::uint32_t const sequel_presses = prefs.GetUInt("zuv2_ad_presses", 0);
    // Offered until it has been pressed three times: stored counts 0, 1 and 2 show the button, and
    // the third press stores 3.
    if (sequel_presses <= 2) {
        float const p = math::remap_clamped(std::sin(1.5f * t), -1.0f, 1.0f, 0.95f, 1.05f);
        // The factor r turns screen widths into screen heights, so the button keeps its
        // proportions on any screen. At r = 2 its height swings between 0.095 and 0.105 around the
        // fixed centre line y = 0.25.
        float const h = 0.05f * r * p;
        MenuButton b = MakeButtonRecordWithState(
            {0.1f, 0.25f - h / 2, 0.9f, 0.25f + h / 2}, ns_game_texts::Translate("Zuvella 2 Is Released - Download Now!"),
            Pulse(c.sequel_color0, c.sequel_color1, t), [sequel_presses](SessionInfo const&, SessionMutator& mutator) {
                if (kestel::env::exists())
                    kestel::env::the().add_main_thread_job([](kestel::env&) { kestel::apple_util::open_url(kSequelAddress); });
                // Counts the press even when no environment exists to open the page. The count
                // captured at build time is the one raised by one.
                mutator.preferences_local_.SetInt("zuv2_ad_presses", static_cast<std::int32_t>(sequel_presses + 1));
            });
        b.font_name = "contrailone";
        b.label_colour = SplashLabelInk(c.sequel_color0, c.sequel_color1);
        b.texture_name = PickClosestAspectTexture(kRoundedBackgrounds.data(),
                                                  kRoundedBackgrounds.data() + kRoundedBackgrounds.size(), b.rect,
                                                  screen.x, screen.y);
        s.buttons_.push_back(std::move(b));
    }
}

// One rounded backing behind the whole row of link buttons: the logos are light, and the title shows
// over whatever the mountain puts in the corner, snow as often as sky.
void DrawLinksBacking(SessionInfo const& info, FrameInfoMutator& frame, SplashState const& s, float a, float shift) {
    // Grows to the union of the link buttons' rectangles and stays empty when the list holds none,
    // as before the first Update; then nothing is drawn.
    std::optional<math::Rect<float>> row;
    for (MenuButton const& b : s.buttons_)
        if (std::find(std::begin(kSplashLinkTextures), std::end(kSplashLinkTextures), b.texture_name) !=
            std::end(kSplashLinkTextures))
            row = row ? math::Rect<float>{std::min(row->x0, b.rect.x0), std::min(row->y0, b.rect.y0),
                                          std::max(row->x1, b.rect.x1), std::max(row->y1, b.rect.y1)}
                      : b.rect;
    if (!row)
        return;
    math::Vec2<float> const screen = MenuScreenSize(info);
    // Horizontally the pad is multiplied by height over width, so the margin has the same number
    // of pixels on all sides. On 2000 x 1000 with a row 0.08 high, the pad is 0.02 of the height,
    // or 0.01 of the width: 20 pixels each way.
    float const pad = 0.25f * (row->y1 - row->y0);  // of the screen height
    math::Rect<float> const r{row->x0 + shift - pad * screen.y / screen.x, row->y0 - pad,
                              row->x1 + shift + pad * screen.y / screen.x, row->y1 + pad};
    math::Vec4<float> const c = Config().links_backing_color;
    std::string_view const texture = PickClosestAspectTexture(
        kRoundedBackgrounds.data(), kRoundedBackgrounds.data() + kRoundedBackgrounds.size(), r, screen.x, screen.y);
    // Goes to layer 2, while the buttons and the logotype go to layer 3.
    AddTextureSpriteToLayer(frame.frame, texture, r, {c.x, c.y, c.z, c.w * a}, 2, 0.0f, {0, 0, 1, 1});
}

void DrawButtons(SessionInfo const& info, FrameInfoMutator& frame, SplashState const& s, float a, float shift) {
    math::Vec2<float> const screen = MenuScreenSize(info);
    float const t = info.time_;
    for (MenuButton const& b : s.buttons_) {
        // The list is rebuilt from scratch, so a button is recognised by its exact rectangle. A
        // held one grows to 1.5 times its size, its label to 1.08 times.
        bool const held = s.held_rect_ && *s.held_rect_ == b.rect;
        float k = held ? 1.5f : 1.0f;
        float const f = held ? 1.08f : 1.0f;
        // After a press the enlargement shrinks linearly from 1.5 back to 1 within 0.3 of the game
        // time; 0.15 after the press it stands at 1.25.
        if (s.fired_rect_ && *s.fired_rect_ == b.rect && !held)
            k = math::remap_clamped(t - s.fire_time_, 0.0f, 0.3f, 1.5f, 1.0f);
        // A held button's texture ignores the page fade and stays at full strength; labels still
        // fade with the page.
        float const m = held ? 1.0f : a;
        float const size = f * 0.8f * (b.rect.y1 - b.rect.y0);
        std::string const font = LanguageFont(info, b.font_name.empty() ? "staatliches" : b.font_name);
        // Only a button with both a label and a texture name ending in "_r" is drawn by this
        // branch, which fits the background to the label. The rest go through the shared helpers
        // below.
        if (!b.label.empty() && b.texture_name.ends_with("_r")) {
            float const cx = 0.5f * (b.rect.x0 + b.rect.x1) + shift;
            float const cy = 0.5f * (b.rect.y0 + b.rect.y1) - 0.01f;
            // In the background's own colour the label would vanish on it: it takes the colour that
            // reads on it, and a light one a shadow.
            math::Vec3<float> const ink =
                b.label_colour.value_or(math::Vec3<float>{b.colour.x, b.colour.y, b.colour.z});
            // Sums the channels against half of their maximum of 3: white gives 3 and gets the
            // shadow, the deep blue of SplashLabelInk gives 0.65 and gets none.
            bool const light = ink.x + ink.y + ink.z > 1.5f;
            gfx::TextDrawItem const& label =
                AddTextToLayer(frame.frame, b.label.data(), b.label.size(), font, 3, 0,
                               static_cast<std::uint8_t>(gfx::ETextCenterMode::Both), cx, cy, size, ink.x, ink.y, ink.z,
                               b.colour.w * a, light ? math::Vec2<std::int32_t>{2, 2} : math::Vec2<std::int32_t>{0, 0});
            // The text is added first because the background is centred on the bounds it really
            // took, not on the button's own centre. The bounds are pixels and are divided by the
            // screen size to get back to fractions.
            float const lx = 0.5f * (label.bounds.x + label.bounds.z) / screen.x;
            float const ly = 0.5f * (label.bounds.y + label.bounds.w) / screen.y;
            float const hw = 0.5f * (b.rect.x1 - b.rect.x0) * k;
            float const hh = 0.5f * (b.rect.y1 - b.rect.y0) * k;
            AddTextureSpriteToLayer(frame.frame, b.texture_name, {lx - hw, ly - hh, lx + hw, ly + hh},
                                    {b.colour.x, b.colour.y, b.colour.z, b.colour.w * m}, 3, 0.0f, {0, 0, 1, 1});
            continue;
        }
        AddButtonLabelToLayer(b, frame, font, size, a, shift, 0.0f);
        AddButtonToLayer(b, frame, 3, k, m, shift, 0.0f);
    }
}

// Writes the sign-in state under the logotype, ending near its right edge. Nothing is drawn
// without an initialised service.
void DrawStatusLine(SessionInfo const& info, FrameInfoMutator& frame, math::Rect<float> logo, float e) {
    auto const service = GameService();
    if (!service || !service->is_init())
        return;
    float const t = info.time_;
    // The text height breathes slowly between 0.97 and 1.03 times 0.0325. While signing in it also
    // pulses, faster, by up to 1.3 times.
    float b = 0.25f * 0.13f * (0.97f + 0.03f * (std::sin(0.1f * t) + 1.0f));
    bool const signed_in = service->is_signedin();
    bool const auth_running = !signed_in && service->is_auth_running();
    std::u32string text = ns_game_texts::Translate(SplashStatusKey(signed_in, auth_running, service->num_gui()));
    if (signed_in) {
        // Puts the player's name in place of the two characters "{}". A translation without them
        // is shown as it stands.
        if (auto const at = text.find(U"{}"); at != std::u32string::npos)
            text.replace(at, 2, service->get_player_name_u32());
    } else if (auth_running) {
        b *= 1.0f + 0.15f * (std::sin(2.0f * t) + 1.0f);
    }
    math::Vec2<float> const screen = MenuScreenSize(info);
    splash_config_t const& c = Config();
    gfx::TextDrawItem item;
    gfx::LayoutText(item, text.data(), text.size(), LanguageFont(info, c.font_lower), {logo.x1 * screen.x, logo.y1 * screen.y},
                    static_cast<std::int32_t>(screen.x), static_cast<std::int32_t>(screen.y), {1, 1, 1}, b * MenuTextHeight(screen),
                    signed_in ? e * 0.8f : e, 0);
    // The text was laid out starting at the logotype's corner (x1, y1). Moving it left by its own
    // width makes it end there instead, whatever the language or the name's length; the configured
    // offset is then added in pixels.
    float const dx = -(item.bounds.z - item.bounds.x) + c.lower_text_offset.x * (logo.x1 - logo.x0) * screen.x;
    float const dy = c.lower_text_offset.y * (logo.y1 - logo.y0) * screen.y;
    for (math::Vec4<float>& rect : item.screen_rects) {
        rect.x += dx;
        rect.y += dy;
    }
    // The bounds hold two corners, so all four components move, and they must move together with
    // the rectangles above to keep describing the same text.
    item.bounds = {item.bounds.x + dx, item.bounds.y + dy, item.bounds.z + dx, item.bounds.w + dy};
    AddTextItemCopyToLayer(frame.frame, item, 1);
}

}  // namespace

std::string_view SplashLinkAddress(std::string_view texture) {
    // The project's own pages; the maker and the game keep one site each.
    static constexpr std::pair<std::string_view, std::string_view> kAddresses[] = {
        {"logo_brenholt_r", "https://brenholt.example/"},
        {"logo_facebook_r", "https://brenholt.example/zuvella/facebook"},
        {"logo_discord_r", "https://brenholt.example/zuvella/discord"},
        {"logo_instagram_r", "https://brenholt.example/zuvella/instagram"},
        {"logo_reddit_r", "https://brenholt.example/zuvella/reddit"},
        {"logo_faq_r", "https://brenholt.example/zuvella/faq"},
        {"logo_spotify_r", "https://brenholt.example/zuvella/soundtrack"},
        {"logo_ggj_r", "https://brenholt.example/gamejam"},
        {"logo_ukraine_r", "https://brenholt.example/aid"},
    };
    // An unknown name gives an empty view. A new link needs an entry here as well as in
    // kSplashLinkTextures.
    for (auto const& [name, address] : kAddresses)
        if (name == texture)
            return address;
    return {};
}

// Being signed in wins over a running sign-in. Otherwise the count of sign-in views shown so far
// decides: none yet invites the player, one or more means that an earlier attempt did not succeed.
// The result is a key for Translate, and the "{}" in the first is filled in by DrawStatusLine.
std::string_view SplashStatusKey(bool signed_in, bool auth_running, std::int32_t views_shown) {
    if (signed_in)
        return "Signed in as {}";
    if (auth_running)
        return "Signing in...";
    return views_shown < 1 ? "Tap to sign in to GameCenter" : "Sign in error. Tap to try again.";
}

math::Rect<float> SplashLinkRect(std::size_t i, math::Vec2<float> cell, float r) {
    float const sy = cell.y * r;
    float const x0 = kLinkStep * static_cast<float>(i) + 0.175f * cell.x + 0.015f;
    float const y0 = 0.175f * sy + 0.015f;
    return {x0, y0, x0 + 0.65f * cell.x, y0 + 0.65f * sy};
}

// Undoes the sRGB curve for each channel before weighting, because the weights hold for linear
// light. Channels are expected in 0 to 1; black gives 0 and white 1.
float RelativeLuminance(math::Vec3<float> c) {
    auto const linear = [](float v) {
        return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * linear(c.x) + 0.7152f * linear(c.y) + 0.0722f * linear(c.z);
}

// The lighter colour goes on top, so the order of the arguments does not matter and the result is
// at least 1. White against black gives 1.05 / 0.05 = 21, equal colours give 1.
float ContrastRatio(math::Vec3<float> a, math::Vec3<float> b) {
    float const la = RelativeLuminance(a);
    float const lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// Picks white or deep blue, whichever has the better contrast at its worse end of the pulse
// between c0 and c1. A tie goes to white. Alpha is ignored, so what shows through a translucent
// background is not counted.
math::Vec3<float> SplashLabelInk(math::Vec4<float> c0, math::Vec4<float> c1) {
    math::Vec3<float> const white{1.0f, 1.0f, 1.0f};
    math::Vec3<float> const deep_blue{0.08f, 0.21f, 0.36f};  // the logotype's outline
    auto const worst = [&](math::Vec3<float> ink) {
        return std::min(ContrastRatio(ink, {c0.x, c0.y, c0.z}), ContrastRatio(ink, {c1.x, c1.y, c1.z}));
    };
    return worst(white) >= worst(deep_blue) ? white : deep_blue;
}

// True at session starts 10, 15, 20 and so on until the button has been pressed; 5 is too early
// and 12 falls between.
bool ShowsRatingButton(std::uint32_t num_session_starts, bool rating_pressed) {
    return num_session_starts >= 10 && num_session_starts % 5 == 0 && !rating_pressed;
}

math::Rect<float> SplashLogoRect(math::Vec2<float> centre, float ratio, float r, float s) {
    float const w = r >= kWideScreen ? 0.7f : 0.94f;
    float const h = w * r * ratio;
    float const x0 = s + centre.x - w / 2;
    float const y0 = centre.y - h / 2;
    return {x0, y0, x0 + w, y0 + h};
}

float SplashEasedAlpha(float a, bool current) {
    if (a == 1.0f || current)
        return math::remap_clamped(a, 0.0f, 0.4f, 0.0f, 1.0f);
    return math::remap_clamped(a, 0.6f, 1.0f, 0.0f, 1.0f);
}

template class MenuPage<SplashState, dummy_t>;

void GameMenuRenderer_Splash::LoadGL(IGeneralHandler_LoadParams& params, SplashState& state) {
    // Starting from a fresh state drops the buttons and press records of an earlier load. If the
    // logotype is not found or has no width, the ratio keeps its default, which also avoids a
    // division by zero.
    SplashState fresh;
    auto const& pool = params.texture_pool;
    auto const [index, found] = gl::BinarySearchByName(pool.names(), kLogotype);
    if (found && pool.textures()[index].width > 0)
        fresh.logotype_ratio_ = static_cast<float>(pool.textures()[index].height) /
                                static_cast<float>(pool.textures()[index].width);
    state = std::move(fresh);
}

void GameMenuRenderer_Splash::Update(SessionInfo const& info, SessionMutator& mutator,
                                     kestel::input_state const& input, SplashState& s,
                                     inputhandled_t& handled) const {
    // When another page is current the list is left as it was, so the page fades out with the
    // buttons it last had.
    if (handled.handled != 0 || SessionInfo::CurrentMenuPage(info.event_history_) != kPageSplash)
        return;
    // Must come before the presses are handled, so that they are tested against this update's
    // rectangles.
    BuildButtons(info, s);
    s.fired_rect_.reset();
    if (handled.handled != 0)
        return;
    // Only the first touch counts. Without one the call below is still made, because the menu
    // cursor can press buttons too.
    kestel::touch_t const* touch = input.touches_rel.empty() ? nullptr : &input.touches_rel.front();
    game_data_t const& data = info.game_data_;
    if (HandleButtonPresses(info, mutator, touch, data.menu_cursor_, data.menu_cursor_click_, s.buttons_, info.time_,
                            {.fire_time = s.fire_time_, .fired = s.fired_rect_, .held = s.held_rect_})) {
        // Marks the input as used, which is the same flag that makes this method return early when
        // something else has claimed it.
        handled.handled = 1;
        mutator.PlayMenuClick(info.time_);
    }
}

void GameMenuRenderer_Splash::CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame,
                                               SplashState const& s, dummy_t&) const {
    auto const& fades = info.game_data_.menu_page_fades_;
    bool const has_entry = std::any_of(fades.begin(), fades.end(), [](PageFade const& f) { return f.page_id == kPageSplash; });
    float const a = PageAlpha(fades, kPageSplash);
    // A page with no fade entry is skipped whatever PageAlpha gives for it, and so is one that is
    // almost invisible.
    if (!has_entry || a <= 0.01f)
        return;
    bool const current = SessionInfo::CurrentMenuPage(info.event_history_) == kPageSplash;
    float const e = SplashEasedAlpha(a, current);
    // The page's elements travel a quarter of the regular slide, and all get the same shift so
    // that they move as one.
    float const shift = GetPageSlideOffset(info, kPageSplash) * 0.25f;
    DrawLinksBacking(info, frame, s, a, shift);
    DrawButtons(info, frame, s, a, shift);
    math::Vec2<float> const screen = MenuScreenSize(info);
    math::Rect<float> const logo = SplashLogoRect(Config().logo_center, s.logotype_ratio_, screen.x / screen.y, shift);
    AddNamedQuadToLayer(frame.frame, kLogotype, logo, 3, a, 0.0f, {0, 0, 1, 1});
    // Uses the eased alpha, unlike the parts above, and hangs from the logotype's shifted
    // rectangle, so it follows the slide without a shift of its own.
    DrawStatusLine(info, frame, logo, e);
}

}  // namespace game::ns_gamemenu
