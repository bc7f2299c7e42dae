/*
 * Lets the player choose the menu's music from a grid and refreshes a hold time while the playing
 * track's button is held. Update rebuilds the buttons, finds the current song's index and passes
 * the first touch and the menu cursor to HandleButtonPresses, with Choose as each button's action.
 * Choose pushes an event and Hold stamps a time in the game data; both learn the current song from
 * the event history. CreateRenderData draws from the buttons, indices and alpha that Update left
 * in the state.
 */
#include "game_src/gamemenu/page_jukebox.h"

#include <algorithm>
#include <limits>
#include <string>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/frame/frame_info.h"
#include "game_src/frame/frame_layers.h"
#include "game_src/gamemenu/detail/menu_page_impl.h"
#include "game_src/gamemenu/menu_services.h"
#include "game_src/general_handlers/general_handler_load_params.h"
#include "game_src/general_handlers/igeneral_handler.h"
#include "game_src/loading/game_texture_loader.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/session/game_data.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/update_context.h"
#include "gfx_src/text_layout.h"
#include "gfx_src/texture_pool.h"
#include "gl_src/gl_texture_holder.h"
#include "kestel_src/env.h"
#include "kestel_src/input_state.h"
#include "misc_src/live_file.h"

namespace game::ns_gamemenu {

template class MenuPage<JukeboxState, dummy_t>;

// The position decides the place in the grid, and a button's action captures it as the track
// index. Song names are compared with the current song's name and must match it exactly. The last
// track, index 14, stands alone in the left column at y 0.695.
std::array<JukeboxTrack, 15> const kJukeboxTracks = {{
    {"song_menu", U"Firnhorn Morning"},
    {"song_world_g", U"Wide Open Piste"},
    {"song_world_old_maintheme", U"The Old Main Theme"},
    {"song_world_marvo", U"Marvo's Run"},
    {"song_world_trailer", U"First Tracks"},
    {"song_world_trailervariant", U"First Tracks (Reprise)"},
    {"song_csong_dist", U"The Long Way Down"},
    {"song_csong_gate", U"Through the Gates"},
    {"song_csong_inv", U"Upside Down"},
    {"song_csong_toptobottom", U"Top to Bottom"},
    {"song_csong_trial", U"Trial by Snow"},
    {"song_csong_trick", U"Trick Shot"},
    {"song_infotext", U"Notes from the Hut"},
    {"song_world_flute", U"Flute over Kaltsee"},
    {"song_world_eerie", U"Whiteout"},
}};

namespace {

constexpr std::string_view kRecord = "vinyl_record_r";
constexpr float kHoldAfter = 0.5f;  // seconds after a choice before its button's hold counts

struct jukebox_config_t {
    math::Vec2<float> button_sz;
    math::Vec4<float> color_text_unselected;
    math::Vec4<float> color_text_selected;
    math::Vec4<float> color_bkg_unselected;
    math::Vec4<float> color_bkg_selected;
    std::string font;
    math::Vec2<float> text_offset;
    math::Vec2<float> icon_offset;
};

jukebox_config_t const& Config() {
    using namespace misc::live_file;
    static jukebox_config_t const c{
        .button_sz = get_vec2("jukebox.button_sz", {}),
        .color_text_unselected = get_vec4("jukebox.color_text_unselected", {}),
        .color_text_selected = get_vec4("jukebox.color_text_selected", {}),
        .color_bkg_unselected = get_vec4("jukebox.color_bkg_unselected", {}),
        .color_bkg_selected = get_vec4("jukebox.color_bkg_selected", {}),
        .font = get_string("jukebox.font", ""),
        .text_offset = get_vec2("jukebox.text_offset", {}),
        .icon_offset = get_vec2("jukebox.icon_offset", {}),
    };
    return c;
}

bool HasEntry(SessionInfo const& info, std::uint8_t page) {
    auto const& fades = info.game_data_.menu_page_fades_;
    return std::any_of(fades.begin(), fades.end(), [page](PageFade const& f) { return f.page_id == page; });
}

// The volume comes first, so pressing the track that already plays still turns silent music on, at
// 2. A missing preference reads as 2 and is left alone.
void Choose(SessionInfo const& info, SessionMutator& mutator, std::size_t track) {
    if (info.context_.preferences_.GetUInt("volume_idx_music", 2) == 0)
        mutator.preferences_local_.SetInt("volume_idx_music", 2);
    std::string_view const song = kJukeboxTracks[track].song;
    // Choosing the current song again pushes nothing; a new event would restart the age that Hold
    // measures.
    if (song == SessionInfo::CurrentSongName(info.event_history_))
        return;
    GameEvent e;
    e.type = EEvent::SongChosen;
    e.time = info.time_;
    e.position = kNoEventPosition;
    e.payload.value.emplace<ns_events::menu_text_t>(ns_events::menu_text_t{.text = std::string(song)});
    mutator.event_history_.PushEvent(std::move(e));
}

// Runs in each update that finds a button held and moves the stored time along, for the current
// song's button only. With a song chosen at 10.0 s, a hold at 10.3 s is too young and writes
// nothing; at 10.6 s the stored time becomes 10.6.
void Hold(SessionInfo const& info, SessionMutator& mutator, std::size_t track) {
    if (kJukeboxTracks[track].song != SessionInfo::CurrentSongName(info.event_history_))
        return;
    // Without any choice the menu song plays as if chosen long ago.
    float const age = info.event_history_.TimeSinceLast(EEvent::SongChosen, info.time_)
                          .value_or(std::numeric_limits<float>::infinity());
    if (age > kHoldAfter)
        mutator.context_.game_data_.jukebox_hold_time_ = info.time_;
}

// Moves each channel, alpha included, the share k of its way to 1: 0.2 with k = 0.25 gives 0.4.
math::Vec4<float> Towards1(math::Vec4<float> c, float k) {
    return {c.x + (1 - c.x) * k, c.y + (1 - c.y) * k, c.z + (1 - c.z) * k, c.w + (1 - c.w) * k};
}

}  // namespace

// The integer division i / 2 gives the row: track 5 lands in the right column, row 2, at (0.75,
// 0.27).
math::Vec2<float> JukeboxButtonCentre(std::size_t i) {
    return {i % 2 == 0 ? 0.25f : 0.75f, 0.1f + 0.085f * static_cast<float>(i / 2)};
}

void GameMenuRenderer_Jukebox::LoadGL(IGeneralHandler_LoadParams& params, JukeboxState& state) {
    state = JukeboxState{};
    // Only the running game has a GL context to load into.
    if (!kestel::env::exists())
        return;
    gl::GLTextureHolder texture = LoadTextureByFirstnameGL(kRecord);
    gfx::TexturePool::InsertOrAssign(params.texture_pool, kRecord, texture);
}

void GameMenuRenderer_Jukebox::Update(SessionInfo const& info, SessionMutator& mutator,
                                      kestel::input_state const& input, JukeboxState& s,
                                      inputhandled_t& handled) const {
    if (!HasEntry(info, kPageJukebox)) {
        // A zero alpha makes CreateRenderData skip the page, so buttons left from an earlier
        // showing are not drawn.
        s.alpha_ = 0.0f;
        return;
    }
    s.alpha_ = PageAlpha(info.game_data_.menu_page_fades_, kPageJukebox);
    if (s.alpha_ <= 0.01f)
        return;
    std::string_view const current = SessionInfo::CurrentSongName(info.event_history_);
    math::Vec2<float> const half = Config().button_sz * 0.5f;
    // Rebuilding the buttons loses no press in progress, because the fire time and the fired and
    // held rectangles live in the state.
    s.buttons_.clear();
    for (std::size_t i = 0; i < kJukeboxTracks.size(); ++i) {
        math::Vec2<float> const c = JukeboxButtonCentre(i);
        s.buttons_.push_back(MakeButtonRecordWithState(
            {c.x - half.x, c.y - half.y, c.x + half.x, c.y + half.y}, std::u32string(kJukeboxTracks[i].title),
            {1.0f, 1.0f, 1.0f, 1.0f}, [i](SessionInfo const& si, SessionMutator& m) { Choose(si, m, i); }));
        if (kJukeboxTracks[i].song == current)
            s.current_index_ = i;
    }
    if (handled.handled == 0) {
        kestel::touch_t const* touch = input.touches_rel.empty() ? nullptr : &input.touches_rel.front();
        game_data_t const& data = info.game_data_;
        if (HandleButtonPresses(info, mutator, touch, data.menu_cursor_, data.menu_cursor_click_, s.buttons_,
                                info.time_,
                                {.fire_time = s.fire_time_, .fired = s.fired_rect_, .held = s.held_rect_}))
            handled.handled = 1;
        // Turns the held rectangle back into a track index. Exact comparison of floats works
        // because each update computes the rectangles from the same constants with the same
        // formula.
        s.held_.reset();
        if (s.held_rect_)
            for (std::size_t i = 0; i < s.buttons_.size(); ++i)
                if (s.buttons_[i].rect == *s.held_rect_)
                    s.held_ = i;
    }
    if (s.held_)
        Hold(info, mutator, *s.held_);
}

void GameMenuRenderer_Jukebox::CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame,
                                                JukeboxState const& s, dummy_t&) const {
    if (s.alpha_ <= 0.01f)
        return;
    float const a = s.alpha_;
    // Only the drawn rectangles slide; those in buttons_, which go to HandleButtonPresses, stay at
    // their resting place.
    float const dx = GetPageSlideOffset(info, kPageJukebox);
    jukebox_config_t const& c = Config();
    math::Vec2<float> const screen = MenuScreenSize(info);
    // On a screen narrower than 16:9 the titles shrink with its width, so they stay within the buttons.
    float const k = std::min(1.0f, screen.x / screen.y * 9.0f / 16.0f);
    for (std::size_t i = 0; i < s.buttons_.size(); ++i) {
        MenuButton const& b = s.buttons_[i];
        bool const selected = i == s.current_index_;
        bool const held = s.held_ == i;
        math::Rect<float> const r{b.rect.x0 + dx, b.rect.y0, b.rect.x1 + dx, b.rect.y1};
        math::Vec4<float> bkg = selected ? c.color_bkg_selected : c.color_bkg_unselected;
        if (held)
            bkg = Towards1(bkg, 0.25f);
        std::string_view const backing = PickClosestAspectTexture(
            kRoundedBackgrounds.data(), kRoundedBackgrounds.data() + kRoundedBackgrounds.size(), r, screen.x,
            screen.y);
        AddTextureSpriteToLayer(frame.frame, backing, r, {bkg.x, bkg.y, bkg.z, bkg.w * a}, 1, 0.0f,
                                {0, 0, 1, 1});

        math::Vec4<float> const ink = selected ? c.color_text_selected : c.color_text_unselected;
        float const w = b.rect.x1 - b.rect.x0;
        float const h = b.rect.y1 - b.rect.y0;
        // The text offset counts in button widths from the left edge and in button heights from
        // the vertical centre. On a 4:3 screen k is 0.75, so the size drops from 0.05 to 0.0375.
        AddTextToLayer(frame.frame, b.label.data(), b.label.size(), c.font, 2, 0,
                       static_cast<std::uint8_t>(gfx::ETextCenterMode::Vertical), r.x0 + w * c.text_offset.x,
                       (b.rect.y0 + b.rect.y1) / 2 + h * c.text_offset.y, 0.05f * k, ink.x, ink.y, ink.z,
                       ink.w * a, {0, 0});

        // The button's height expressed as a width of equally many pixels, so the record stays
        // round: h = 0.07 at 1600 x 900 gives 0.0394, 63 pixels either way. The record takes 0.7
        // of that.
        float const iw = h * screen.y / screen.x;
        math::Vec2<float> const ic{r.x0 + w * c.icon_offset.x, b.rect.y0 + h * c.icon_offset.y};
        float const hx = 0.5f * iw * 0.7f;
        float const hy = 0.5f * h * 0.7f;
        // The index gives each resting record a different angle; the current track's record adds 2
        // per second of session time.
        float const angle = selected ? 2.0f * info.time_ + static_cast<float>(i) : static_cast<float>(i);
        AddTextureSpriteToLayer(frame.frame, kRecord, {ic.x - hx, ic.y - hy, ic.x + hx, ic.y + hy},
                                {ink.x, ink.y, ink.z, ink.w * a}, 2, angle, {0, 0, 1, 1});
    }
}

}  // namespace game::ns_gamemenu
