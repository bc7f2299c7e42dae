/*
 * Builds, operates and draws the settings grid. In Update, BuildRows refills buttons_, pairing
 * each rectangle with a closure that describes the row and, except for headers, one that acts on a
 * press; touch and menu cursor are then tested against those rectangles and at most one action
 * runs. CreateRenderData walks the same list and calls the describing closures. Since the list is
 * replaced so often, a row is recognised from one update to the next by its rectangle alone, which
 * is why the state keeps rectangles and not pointers. Work that needs the environment is handed to
 * PostToMainThread.
 */
#include "game_src/gamemenu/page_settings.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <string_view>
#include <utility>

#include "game_src/cloud_service/cloud_sync.h"
#include "game_src/die_or_ski.h"
#include "game_src/frame/frame_info.h"
#include "game_src/frame/frame_layers.h"
#include "game_src/frame/render_target_sizes.h"
#include "game_src/gamemenu/detail/menu_page_impl.h"
#include "game_src/gamemenu/menu_services.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/general_handlers/igeneral_handler.h"
#include "game_src/globals.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/session/game_data.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/texts/text_dictionary.h"
#include "gfx_src/text_layout.h"
#include "kestel_src/env.h"
#include "kestel_src/gamecenter.h"
#include "kestel_src/input_state.h"
#include "kestel_src/inputdevices.h"
#include "loc_src/languages.h"
#include "loc_src/localizator.h"
#include "misc_src/live_file.h"
#include "util_src/log.h"

namespace game::ns_gamemenu {

// The page base is instantiated here, where detail/menu_page_impl.h is included; dummy_t stands in
// the place of render data, which this page has no use for.
template class MenuPage<SettingsState, dummy_t>;

namespace {

// These three are shares of the screen. Row k begins at kTop + k * kRowHeight, so the lowest row
// in use, k = 10, covers 0.635 to 0.695.
constexpr float kRowHeight = 0.06f;
constexpr float kTop = 0.035f;
constexpr float kColumnWidth = 0.4f;
// The texts are light and the page lies over the snow: a dark copy under each keeps it readable.
constexpr math::Vec2<std::int32_t> kShadow{2, 2};

// Alpha is fixed at 1 because CreateRenderData takes only the three colour parts and works out the
// opacity itself from the page's fade.
constexpr math::Vec4<float> Rgb255(float r, float g, float b) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f};
}
constexpr math::Vec4<float> kPale = Rgb255(213, 222, 239);
constexpr math::Vec4<float> kLight = Rgb255(178, 202, 238);
constexpr math::Vec4<float> kBlue = Rgb255(137, 175, 224);

// Tunable looks of the page. The offset moves only texts and the scale changes only backgrounds;
// the rectangles that take presses follow neither.
struct settings_config_t {
    math::Vec2<float> text_offset;
    math::Vec2<float> bkg_rect_scale;
    math::Vec3<float> color_on;
    math::Vec3<float> color_off;
};

settings_config_t const& Config() {
    using namespace misc::live_file;
    // A local static is filled on the first call and kept for the rest of the run, so later calls
    // cost no lookup and see no newer values.
    static settings_config_t const c{
        .text_offset = get_vec2("settings.text_offset", {0.0f, 0.0f}),
        .bkg_rect_scale = get_vec2("settings.bkg_rect_scale", {0.0f, 0.0f}),
        .color_on = get_vec3("settings.color_alternative_on", {0.0f, 0.0f, 0.0f}),
        .color_off = get_vec3("settings.color_alternative_off", {0.0f, 0.0f, 0.0f}),
    };
    return c;
}

// A row background scaled to nothing would hide every row: a missing or zero scale draws the row as
// it is laid out.
math::Vec2<float> BackgroundScale() {
    math::Vec2<float> s = Config().bkg_rect_scale;
    // The negated comparison also catches NaN, which a plain "<= 0" would let through. Each axis
    // is judged alone: (0, 0.9) becomes (1, 0.9).
    if (!(s.x > 0.0f))
        s.x = 1.0f;
    if (!(s.y > 0.0f))
        s.y = 1.0f;
    return s;
}

// Makes one code point of each char without decoding UTF-8, so the input has to be ASCII, as the
// language codes are.
std::u32string Widen(std::string_view s) {
    return std::u32string(s.begin(), s.end());
}

// An index into ns_loc::language_codes; with no display language bound it falls back to the first
// entry.
std::uint32_t CurrentLanguage() {
    return BoundDisplayLanguage().value_or(0);
}

// Returns a borrowed pointer that the globals go on owning. It is null before the globals are
// initialised and can be null afterwards too, so callers test it.
ns_loc::Localizator* Localizer() {
    Globals& g = Globals::Instance();
    if (!g.IsInitialized())
        return nullptr;
    return g.Impl().localizator_.get();
}

// The shared pointer keeps the service alive while the caller uses it. Null means there is no
// environment yet or the environment has no service.
std::shared_ptr<kestel::kestel_ios_gamecenter> GameService() {
    if (!kestel::env::exists())
        return nullptr;
    return kestel::env::the().gamecenter();
}

// A missing service counts as signed out, so callers need no separate null test.
bool SignedIn() {
    auto const service = GameService();
    return service && service->is_signedin();
}

// The names of the attached controllers, in the order the platform lists them.
std::vector<std::string> ControllerNames() {
    std::vector<std::string> names;
    if (!kestel::env::exists())
        return names;
    auto const devices = kestel::env::the().input_devices().snapshot();
    if (!devices)
        return names;
    // Entries in any other state are left out, so they take up no index in the list that the
    // controller row shows and cycles through.
    for (kestel::sdl_inputdevice_info_t const& d : *devices)
        if (d.state == kestel::einputdevice_state::AttachSuccess)
            names.push_back(d.name_normalized);
    return names;
}

// An unknown name gives 0, not an error: when the stored controller is no longer attached, the
// first attached one is shown as selected.
std::size_t IndexOf(std::vector<std::string> const& names, std::string_view name) {
    auto const it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? 0 : static_cast<std::size_t>(it - names.begin());
}

// Unlike IndexOf this reports a miss, and the caller picks the fallback.
std::optional<std::size_t> LanguageIndex(std::string_view code) {
    auto const it = std::find(ns_loc::language_codes.begin(), ns_loc::language_codes.end(), code);
    if (it == ns_loc::language_codes.end())
        return std::nullopt;
    return static_cast<std::size_t>(it - ns_loc::language_codes.begin());
}

settingsbutton_render_t Plain(std::u32string text) {
    settingsbutton_render_t r;
    r.text_ = std::move(text);
    return r;
}

// `selected` is an index into `options`. Without a value no choice is marked, and an index past
// the end has the same effect, because drawing only compares it with the indexes that exist.
settingsbutton_render_t WithOptions(std::u32string text, std::initializer_list<std::u32string> options,
                                    std::optional<std::uint64_t> selected) {
    settingsbutton_render_t r = Plain(std::move(text));
    r.options_.assign(options.begin(), options.end());
    if (selected)
        r.selected_.push_back(*selected);
    return r;
}

// The change is tried on a local map first, and the result of SetValue decides whether the live
// preferences are written and saved; on false neither happens.
void SetValueAndSave(PreferencesLocal& prefs, std::string_view key, std::string_view value) {
    preference_map_t map = prefs.Map();
    if (PreferencesUtil::SetValue(map, key, value)) {
        prefs.SetString(key, std::string(value));
        prefs._Save();
    }
}

// `taps` is the counter in the page's state. Each press flips reverse_turn, the tenth included, so
// after ten presses in a row that setting is back where it started and only konami_code has
// changed.
void ToggleReverseTurn(SessionInfo const& info, SessionMutator& mutator, PreferencesLocal& prefs,
                       std::uint64_t& taps) {
    prefs.SetInt("reverse_turn", prefs.GetBool("reverse_turn", false) ? 0 : 1);
    if (++taps < kKonamiTaps)
        return;
    // Starting again from zero lets ten more presses in the same visit flip the setting back.
    taps = 0;
    // The old value is read before the write because it also picks the greeting: turning the
    // setting on says hello, turning it off says goodbye.
    bool const was = prefs.GetBool("konami_code", false);
    prefs.SetInt("konami_code", was ? 0 : 1);
    ns_game_texts::AddAnimatedText(info, mutator, was ? U"Goodbye Friend!" : U"Hello Friend!", 3000, 0, 0, {},
                                   {1.0f, 1.0f, 1.0f}, 1.5f);
}

void NextController(PreferencesLocal& prefs) {
    std::vector<std::string> const names = ControllerNames();
    // This return also protects the modulo below from a division by zero.
    if (names.empty())
        return;
    // Steps to the next attached controller and wraps. With {A, B} and B stored, (1 + 1) % 2 gives
    // A; with a stored name that is not attached, the index counts as 0 and B comes next.
    std::size_t const next = (IndexOf(names, prefs.GetGameController()) + 1) % names.size();
    SetValueAndSave(prefs, "game_controller", names[next]);
}

void NextLanguage(PreferencesLocal& prefs) {
    // The step starts from the language bound for display, not from the stored preference, so a
    // press moves on from what the player is reading.
    std::size_t const current = CurrentLanguage();
    // The last language wraps to the first. An index outside the table cannot be stepped from and
    // leads to "en".
    std::string_view const next = current < ns_loc::language_count
                                      ? ns_loc::language_codes[(current + 1) % ns_loc::language_count]
                                      : "en";
    // The running localizator is switched only once its dictionary is loaded; the preference below
    // is written either way.
    if (ns_loc::Localizator* loc = Localizer(); loc && loc->dict_holder_.is_loaded())
        loc->set_language_id(next);
    SetValueAndSave(prefs, "language", next);
}

void NextResolution(PreferencesLocal& prefs) {
    std::uint32_t const now = prefs.GetUInt("gfx_resolution", 3);
    // Cycles 1, 3, 5 and back to 1; any other number goes to 3. With nothing stored the value
    // reads as 3, so the first press stores 5.
    prefs.SetInt("gfx_resolution", now == 1 ? 3 : now == 3 ? 5 : now == 5 ? 1 : 3);
    Globals& g = Globals::Instance();
    // The new value is already in the preferences here; without the globals only the resizing of
    // the render targets is left out.
    if (!g.IsInitialized())
        return;
    // The closure captures nothing and takes all it needs from its arguments, so it holds no
    // reference into this update and reads the resolution as it stands when it runs.
    g.PostToMainThread([](Globals& globals, kestel::env& env) {
        GlobalsImpl& impl = globals.Impl();
        if (!impl.die_or_ski_)
            return;
        // The wait has to come before the target sizes are changed. Preferences() takes the
        // WorkerIdle it returns, which ties reading them here to having waited.
        WorkerIdle const idle = impl.die_or_ski_->WaitForWorker();
        UpdateRenderTargetSizes(impl.game_data_.target_sizes_, env, impl.Preferences(idle), true);
    });
}

void ShowLeaderboards() {
    auto const service = GameService();
    if (!service || !service->is_signedin()) {
        LOG_W << "show_ui_all - not signed in";
        return;
    }
    // The sign-in state is tested again inside the closure, since it can change between the press
    // and the moment the closure runs.
    Globals::Instance().PostToMainThread([](Globals&, kestel::env& env) {
        if (auto const& gc = env.gamecenter(); gc && gc->is_signedin())
            gc->show_ui_all();
    });
}

// The two flags are those BuildRows captured for the row's label, so the press does what the label
// said: sign in, do nothing while the cloud is busy, or start a synchronisation.
void SignInOrSynchronise(SessionInfo const& info, bool signed_in, bool busy) {
    if (!signed_in) {
        if (!Globals::Instance().IsInitialized())
            return;
        Globals::Instance().PostToMainThread([](Globals&, kestel::env& env) {
            // Testing is_auth_running() as well keeps a second press from opening another sign-in
            // while one is under way.
            if (auto const& gc = env.gamecenter(); gc && !gc->is_signedin() && !gc->is_auth_running())
                gc->start_auth_gui();
        });
        return;
    }
    if (!busy)
        StartCloudSynchronisation(info);
}

std::u32string T(std::string_view key) {
    return ns_game_texts::Translate(key);
}

// Fills the list from nothing. The cell alone decides where a row appears, so the order of the
// calls is free, but no two rows may share a cell: Update looks a row up by its rectangle and
// would find the first of the two.
void BuildRows(SessionInfo const& info, SettingsState& s) {
    PreferencesLocal const& prefs = info.context_.preferences_;
    bool const notch = prefs.GetHasNotch();
    // The notch setting is read once per build, so all cells of one list agree. After it is
    // toggled, the left column moves at the next build.
    auto cell = [notch](bool right, int k) { return SettingsCell(right, k, notch); };
    s.buttons_.clear();
    // A header gets an empty action, which is what keeps RowAt from returning it. Its key is
    // captured by value because the closure outlives this call; the view points at a string
    // literal, which lasts.
    auto header = [&](bool right, int k, math::Vec4<float> colour, std::string_view key) {
        s.buttons_.push_back({cell(right, k),
                              colour,
                              [key](SessionInfo const&, PreferencesLocal const&, SettingsState const&) {
                                  return Plain(T(key));
                              },
                              {}});
    };
    // Headers sit directly above their rows: in the right column Audio at 0 heads rows 1 and 2,
    // Graphics at 3 heads 4 to 7 and Gamecenter at 8 heads 9 and 10.
    header(true, 8, kBlue, "Gamecenter");
    header(true, 3, kLight, "Graphics");
    header(false, 0, kPale, "Game");
    header(true, 0, kPale, "Audio");

    auto row = [&](bool right, int k, math::Vec4<float> colour, settings_render_fn render,
                   settings_action_fn action) {
        s.buttons_.push_back({cell(right, k), colour, std::move(render), std::move(action)});
    };
    using P = PreferencesLocal;
    using SI = SessionInfo;
    using SS = SettingsState;

    row(
        false, 8, kPale,
        [](SI const&, P const& p, SS const&) {
            std::vector<std::string> const names = ControllerNames();
            // With no controller attached the notice is the only choice and is marked as selected;
            // a press then changes nothing, because NextController returns on an empty list.
            if (names.empty())
                return WithOptions(T("Game controller:"), {T("No game controller found")}, 0);
            settingsbutton_render_t r = Plain(T("Game controller:"));
            for (std::string const& n : names)
                r.options_.push_back(Widen(n));
            r.selected_.push_back(IndexOf(names, p.GetGameController()));
            return r;
        },
        [](SI const&, SessionMutator&, P& p) { NextController(p); });
    row(
        false, 1, kPale,
        [](SI const&, P const& p, SS const&) {
            std::u32string label = T("Reverse turn:");
            if (p.GetBool("konami_code", false))
                label += U" (Hello friend!)";
            return MakeDisabledEnabledRender(std::move(label), p.GetBool("reverse_turn", false));
        },
        [&s](SI const& i, SessionMutator& m, P& p) { ToggleReverseTurn(i, m, p, s.reverse_turn_taps_); });
    // Only 1 means Low; any other number shows High, and a press on it stores 1. The render
    // closure and the action must use the same default, here 3, or the first press would not match
    // what is shown.
    row(
        true, 4, kLight,
        [](SI const&, P const& p, SS const&) {
            return WithOptions(T("Quality:"), {T("Low"), T("High")},
                               p.GetUInt("gfx_quality", 3) == 1 ? 0 : 1);
        },
        [](SI const&, SessionMutator&, P& p) {
            p.SetInt("gfx_quality", p.GetUInt("gfx_quality", 3) == 1 ? 3 : 1);
        });
    // 0 is 30fps and any other number 60fps, which is also the reading when nothing is stored.
    row(
        true, 5, kLight,
        [](SI const&, P const& p, SS const&) {
            return WithOptions(T("Framerate:"), {U"30fps", U"60fps"}, p.GetUInt("gfx_fps", 1) != 0 ? 1 : 0);
        },
        [](SI const&, SessionMutator&, P& p) { p.SetInt("gfx_fps", p.GetUInt("gfx_fps", 1) == 0 ? 1 : 0); });
    row(
        true, 6, kLight,
        [](SI const&, P const& p, SS const&) {
            int const v = p.GetGfxResolution({1, 3, 5});
            // Maps the stored 1, 3 and 5 to the choices 0, 1 and 2; any other number shows as
            // Normal, the same middle value that NextResolution falls back to.
            return WithOptions(T("Resolution:"), {T("Low"), T("Normal"), T("High")},
                               v == 1   ? 0
                               : v == 5 ? 2
                                        : 1);
        },
        [](SI const&, SessionMutator&, P& p) { NextResolution(p); });
    row(
        true, 7, kLight,
        [](SI const&, P const& p, SS const&) {
            return WithOptions(T("View Distance:"), {T("Normal"), T("High")},
                               p.GetUInt("view_distance", 0) == 1 ? 1 : 0);
        },
        [](SI const&, SessionMutator&, P& p) {
            p.SetInt("view_distance", p.GetUInt("view_distance", 0) == 1 ? 0 : 1);
        });
    for (auto const& [k, key, label] :
         {std::tuple{1, "volume_idx_sfx", "Sound effects:"}, std::tuple{2, "volume_idx_music", "Music:"}}) {
        // The views refer to string literals, so the closures below can keep them after the loop
        // and this function have ended.
        std::string_view const pref = key;
        std::string_view const text = label;
        row(
            true, k, kPale,
            [pref, text](SI const&, P const& p, SS const&) {
                // The stored number is itself the index of the choice, with 0 for Off. Nothing
                // stored reads as 2; presses then give 3, 0, 1 and 2 again.
                return WithOptions(T(text), {T("Off"), U"1", U"2", U"3"}, p.GetUInt(pref, 2));
            },
            [pref](SI const&, SessionMutator&, P& p) { p.SetInt(pref, (p.GetUInt(pref, 2) + 1) % 4); });
    }
    row(
        false, 6, kBlue,
        [](SI const&, P const& p, SS const&) {
            return MakeDisabledEnabledRender(T("Phone notch offset:"), p.GetHasNotch());
        },
        [](SI const&, SessionMutator&, P& p) { p.SetInt("has_notch", p.GetHasNotch() ? 0 : 1); });
    row(
        false, 7, kBlue,
        [](SI const&, P const& p, SS const&) {
            return MakeDisabledEnabledRender(T("Extra tablet buttons:"),
                                             p.GetBool("lower_tablet_buttons", false));
        },
        [](SI const&, SessionMutator&, P& p) {
            p.SetInt("lower_tablet_buttons", p.GetBool("lower_tablet_buttons", false) ? 0 : 1);
        });
    row(
        true, 10, kBlue, [](SI const&, P const&, SS const&) { return Plain(T("Show leaderboards...")); },
        [](SI const&, SessionMutator&, P&) { ShowLeaderboards(); });
    // Sampled once per build and handed to both closures, so label and action cannot disagree. The
    // cloud is asked only while signed in.
    bool const signed_in = SignedIn();
    bool const busy = signed_in && CloudSynchronisationBusy(info);
    row(
        true, 9, kBlue,
        [signed_in, busy](SI const&, P const&, SS const&) {
            return Plain(T(!signed_in ? "Sign in..."
                           : busy     ? "Loading cloud..."
                                      : "Synchronize cloud now..."));
        },
        [signed_in, busy](SI const& i, SessionMutator&, P&) { SignInOrSynchronise(i, signed_in, busy); });
    // The default is true in both closures: with nothing stored the row shows Enabled and the
    // first press stores 0.
    row(
        false, 3, kPale,
        [](SI const&, P const& p, SS const&) {
            return MakeDisabledEnabledRender(T("Vibrate:"), p.GetBool("vibrate_enabled", true));
        },
        [](SI const&, SessionMutator&, P& p) {
            p.SetInt("vibrate_enabled", p.GetBool("vibrate_enabled", true) ? 0 : 1);
        });
    row(
        false, 2, kPale,
        [](SI const&, P const& p, SS const&) {
            std::uint32_t const v = p.GetUInt("ghost_mode", 2);
            return WithOptions(T("Ghost:"), {T("Off"), T("Last attempt"), T("Best attempt")},
                               v == 0   ? 0
                               : v == 1 ? 1
                                        : 2);
        },
        [](SI const&, SessionMutator&, P& p) {
            std::uint32_t const v = p.GetUInt("ghost_mode", 2);
            // Steps 0, 1, 2 and back to 0. A number above 2 is shown as the best attempt and, like
            // 2, goes to 0.
            p.SetInt("ghost_mode", v == 0 ? 1 : v == 1 ? 2 : 0);
        });
    row(
        false, 4, kPale,
        [](SI const&, P const& p, SS const&) {
            settingsbutton_render_t r = Plain(T("Language:"));
            // The choices follow the order of language_codes, so the result of LanguageIndex can
            // serve directly as the selected choice.
            for (std::string_view code : ns_loc::language_codes)
                r.options_.push_back(Widen(code));
            std::string const stored = p.GetLanguage();
            // The stored language comes first and the bound one is used only when none is stored;
            // the modulo keeps that index inside the table. `code` may be a view into `stored`,
            // which therefore has to stay in scope.
            std::string_view const code =
                !stored.empty() ? std::string_view(stored)
                                : ns_loc::language_codes[CurrentLanguage() % ns_loc::language_count];
            // A stored code that the table lacks marks the first language.
            r.selected_.push_back(LanguageIndex(code).value_or(0));
            return r;
        },
        [](SI const&, SessionMutator&, P& p) { NextLanguage(p); });
    row(
        false, 5, kLight,
        [](SI const&, P const& p, SS const&) {
            return MakeDisabledEnabledRender(T("Show ski pole icons:"), p.GetBool("skipole_icons", true));
        },
        [](SI const&, SessionMutator&, P& p) {
            p.SetInt("skipole_icons", p.GetBool("skipole_icons", true) ? 0 : 1);
        });
}

// The edges count as inside. A rectangle whose x1 is below its x0, such as kNoSettingsRow,
// contains no point.
bool Contains(math::Rect<float> const& r, math::Vec2<float> p) {
    return r.x0 <= p.x && p.x <= r.x1 && r.y0 <= p.y && p.y <= r.y1;
}

// Skips headers. Rows above each other share an edge, and a point on it goes to the row that comes
// first in the list. The pointer is good only until BuildRows next refills the list.
settingsbutton_t const* RowAt(std::vector<settingsbutton_t> const& rows, math::Vec2<float> p) {
    for (settingsbutton_t const& b : rows)
        if (b.action_ && Contains(b.rect_, p))
            return &b;
    return nullptr;
}

// Asked beside PageAlpha, so that the page's presence is decided by the fade list itself and not
// read out of an alpha value.
bool HasEntry(SessionInfo const& info, std::uint8_t page) {
    auto const& fades = info.game_data_.menu_page_fades_;
    return std::any_of(fades.begin(), fades.end(), [page](PageFade const& f) { return f.page_id == page; });
}

}  // namespace

settingsbutton_render_t MakeDisabledEnabledRender(std::u32string text, bool enabled) {
    return WithOptions(std::move(text), {T("Disabled"), T("Enabled")}, enabled ? 1 : 0);
}

math::Rect<float> SettingsCell(bool right_column, int k, bool notch) {
    float const x = right_column ? 0.53f : (notch ? 0.06f : 0.03f);
    float const y = kTop + kRowHeight * static_cast<float>(k);
    return {x, y, x + kColumnWidth, y + kRowHeight};
}

// Without a saving_ object there is nothing that could be running, so the answer is false.
bool CloudSynchronisationBusy(SessionInfo const& info) {
    return info.context_.saving_ && !CloudSyncIdle(*info.context_.saving_);
}

void StartCloudSynchronisation(SessionInfo const& info) {
    LOG_I << "Cloud synchronisation requested from the settings";
    QueueCloudSync(info, /*save_after=*/true);
}

void GameMenuRenderer_Settings::LoadGL(IGeneralHandler_LoadParams&, SettingsState& state) {
    state = SettingsState{};
}

// The order matters: build the rows, find the rows under touch and cursor, fire an action and
// leave, and only then update highlight and press. The release has to be compared with pressed_
// before the last step clears it.
void GameMenuRenderer_Settings::Update(SessionInfo const& info, SessionMutator& mutator,
                                       kestel::input_state const& input, SettingsState& s,
                                       inputhandled_t& handled) const {
    bool const present = HasEntry(info, kPageSettings);
    float const alpha = PageAlpha(info.game_data_.menu_page_fades_, kPageSettings);
    // A visit ends, for the tap counter, as soon as the page is below 0.1, though rows still react
    // down to 0.01. Ten presses spread over several visits do not add up.
    if (!present || alpha < 0.1f)
        s.reverse_turn_taps_ = 0;
    // Leaving here keeps the rows of the last build, so the page can still be drawn while it takes
    // no input.
    if (!present || alpha <= 0.01f || handled.handled != 0)
        return;
    // Has to run before RowAt, whose results point into this list.
    BuildRows(info, s);

    // Only the first touch can press or release a row; further fingers matter solely for the
    // highlight below.
    kestel::touch_t const* touch = input.touches_rel.empty() ? nullptr : &input.touches_rel.front();
    kestel::einput_phase const phase = touch ? touch->phase : kestel::einput_phase::none;
    settingsbutton_t const* touched = touch ? RowAt(s.buttons_, touch->pos) : nullptr;
    game_data_t const& data = info.game_data_;
    settingsbutton_t const* cursor = RowAt(s.buttons_, data.menu_cursor_);

    std::optional<math::Rect<float>> fire;
    // Sliding off the row before lifting the finger cancels the press. Exact comparison of the
    // floats works because SettingsCell computes the same rectangle again from the same column,
    // row and notch.
    if (phase == kestel::einput_phase::ended && touched && s.pressed_ && touched->rect_ == *s.pressed_)
        fire = touched->rect_;
    else if (data.menu_cursor_click_ == 4 && cursor)
        fire = cursor->rect_;
    if (fire) {
        // This finds a row without fail, since `fire` was copied from an element of the same list.
        auto const it = std::find_if(s.buttons_.begin(), s.buttons_.end(),
                                     [&](settingsbutton_t const& b) { return b.rect_ == *fire; });
        // The action may rebuild nothing, but it may write the state: keep a copy of the function.
        settings_action_fn const action = it->action_;
        action(info, mutator, mutator.preferences_local_);
        mutator.PlayMenuClick(info.time_);
        // Claims the input and leaves at once; pressed_ and highlight_ keep their values until the
        // next update that gets this far.
        handled.handled = 1;
        return;
    }

    settingsbutton_t const* hovered = nullptr;
    // With two or more fingers down the touched row is not lit; the row under the cursor, if there
    // is one, is lit instead.
    if (touched && input.touches_rel.size() == 1)
        hovered = touched;
    else if (cursor)
        hovered = cursor;
    s.highlight_ = hovered ? hovered->rect_ : kNoSettingsRow;

    // A touch that goes down on a header or beside the rows is not claimed here and falls to the
    // last branch, which clears any earlier press.
    if ((phase == kestel::einput_phase::began || phase == kestel::einput_phase::began_ended) && touched) {
        s.pressed_ = touched->rect_;
        handled.handled = 1;
    } else if (phase == kestel::einput_phase::held && s.pressed_) {
        handled.handled = 1;
    } else {
        s.pressed_.reset();
    }
}

// Draws the rows that Update left behind, using the same 0.01 limit. The describing closures run
// here, once per row and call, which is why they must not change anything.
void GameMenuRenderer_Settings::CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame,
                                                 SettingsState const& s, dummy_t&) const {
    float const a = PageAlpha(info.game_data_.menu_page_fades_, kPageSettings);
    if (!HasEntry(info, kPageSettings) || a <= 0.01f)
        return;
    // The slide is added to everything drawn but not to the rectangles, which Update tests without
    // it.
    float const dx = GetPageSlideOffset(info, kPageSettings);
    settings_config_t const& c = Config();
    math::Vec2<float> const scale = BackgroundScale();
    math::Vec2<float> const screen = MenuScreenSize(info);
    // The rows keep their share of the screen; on a screen narrower than 16:9 the letters shrink with
    // its width, so a row's texts stay within the row.
    float const k = std::min(1.0f, screen.x / screen.y * 9.0f / 16.0f);
    std::uint32_t const language = CurrentLanguage();
    std::string_view const label_font = ns_loc::font_for_language(language, "staatliches");
    std::string_view const option_font = ns_loc::font_for_language(language, "contrailone");
    std::string_view const header_font = option_font;
    PreferencesLocal const& prefs = info.context_.preferences_;
    for (settingsbutton_t const& b : s.buttons_) {
        settingsbutton_render_t const r = b.render_(info, prefs, s);
        bool const active = static_cast<bool>(b.action_);
        float const x = dx + b.rect_.x0 + c.text_offset.x;
        float const y = b.rect_.y0 + c.text_offset.y;
        // A row with an action has white text at nine tenths of the page's alpha. A header has its
        // own colour moved a fifth of the way to white: a red of 137/255 = 0.537 becomes 0.537 +
        // 0.463 * 0.2 = 0.630.
        math::Vec4<float> const text_colour =
            active ? math::Vec4<float>{1.0f, 1.0f, 1.0f, 0.9f * a}
                   : math::Vec4<float>{b.color_.x + (1.0f - b.color_.x) * 0.2f,
                                       b.color_.y + (1.0f - b.color_.y) * 0.2f,
                                       b.color_.z + (1.0f - b.color_.z) * 0.2f, a};
        gfx::TextDrawItem const& label = AddTextToLayer(
            frame.frame, r.text_.data(), r.text_.size(), active ? label_font : header_font, 3, 0, 0, x, y,
            (active ? 0.036f : 0.048f) * k, text_colour.x, text_colour.y, text_colour.z, text_colour.w, kShadow);
        // `pen` is where the next text starts, as a share of the screen without the slide, which
        // is added again when drawing. On a screen 1920 wide with dx = 0.05, a label ending at 576
        // gives 0.3 - 0.05 = 0.25, and the first choice is drawn at 0.3.
        float pen = label.bounds.z / screen.x - dx;
        for (std::size_t i = 0; i < r.options_.size(); ++i) {
            bool const selected = std::find(r.selected_.begin(), r.selected_.end(), i) != r.selected_.end();
            std::u32string const text = U"(" + r.options_[i] + U") ";
            math::Vec3<float> const col = selected ? c.color_on : c.color_off;
            gfx::TextDrawItem const& option =
                AddTextToLayer(frame.frame, text.data(), text.size(), option_font, 3, 0, 0, dx + pen, y,
                               0.036f * k, col.x, col.y, col.z, selected ? a : 0.6f * a, kShadow);
            pen = option.bounds.z / screen.x - dx;
        }
        // The background is scaled about the row's centre, so a changed scale keeps it centred
        // behind the row.
        math::Vec2<float> const centre{0.5f * (b.rect_.x0 + b.rect_.x1), 0.5f * (b.rect_.y0 + b.rect_.y1)};
        float const hw = 0.5f * (b.rect_.x1 - b.rect_.x0) * scale.x;
        float const hh = 0.5f * (b.rect_.y1 - b.rect_.y0) * scale.y;
        float const f = active ? 0.9f : 1.0f;
        float const pressed = s.pressed_ && *s.pressed_ == b.rect_ ? 0.25f : 0.0f;
        float const lit = s.highlight_ && *s.highlight_ == b.rect_ ? 0.25f : 0.0f;
        // At full alpha a row's background has opacity 0.225 and a header's 0.25; press and
        // highlight add 0.25 each, giving 0.725 for a row with both. The fade enters the resting
        // part twice, so at a = 0.5 a plain row has a quarter of its opacity, 0.056.
        AddTextureSpriteToLayer(frame.frame, "glyph_gradient_square_r",
                                {centre.x - hw + dx, centre.y - hh, centre.x + hw + dx, centre.y + hh},
                                {b.color_.x, b.color_.y, b.color_.z, a * (0.25f * f * a + pressed + lit)}, 2,
                                0.0f, {0, 0, 1, 1});
    }
}

}  // namespace game::ns_gamemenu
