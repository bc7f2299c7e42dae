/*
 * Collects diagnostic figures from the session, the game service, the device and the GL context,
 * formats them as text and draws them in one or two columns. The update runs only while the page
 * is current; it caches the addresses, the input and the progress in the state, and the render
 * step combines that cache with figures it queries itself. The network status takes a separate
 * path: a task on the main thread writes it into a shared atomic that the render step reads. Text
 * is formatted first, then sized by its line count, then narrowed to the columns, and only then
 * drawn.
 */
#include "game_src/gamemenu/page_system_info.h"

#include <algorithm>
#include <tuple>

#include "game_src/frame/frame_info.h"
#include "game_src/frame/frame_layers.h"
#include "game_src/gamemenu/detail/menu_page_impl.h"
#include "game_src/gamemenu/menu_services.h"
#include "game_src/general_handlers/igeneral_handler.h"
#include "game_src/globals.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/saves/saved_game_holder.h"
#include "game_src/saves/saved_game_loading_info.h"
#include "game_src/session/game_data.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/update_context.h"
#include "gfx_src/text_layout.h"
#include "gl_src/gl_errors.h"
#include "gl_src/gl_global_state.h"
#include "kestel_src/env.h"
#include "kestel_src/gamecenter.h"
#include "kestel_src/inputdevices.h"
#include "loc_src/languages.h"
#include "util_src/log.h"

#ifndef ZUV_VERSION
// Keeps this file compiling when the build defines no version. A definition has to convert to a
// string_view, because it is passed on as one.
#define ZUV_VERSION ""
#endif

namespace game::ns_gamemenu {
namespace {

// Compared both with the current menu page, to decide whether to update, and with the page ids of
// the fades, to decide whether to draw.
constexpr std::uint8_t kPage = 1;
constexpr float kRefreshPeriod = 10.0f;  // s of game time

// Without a saving status only the current progress is filled in, and the other fields keep their
// defaults. The figures are loaded one by one, so a single frame can mix values from before and
// after a step of a running load or save.
saved_game_text_info_t SavedGameInfo(SessionInfo const& info, SystemInfoState const& s) {
    saved_game_text_info_t r;
    r.current_progress = s.current_progress_;
    if (SavedGameHolderLoadingInfo const* l = info.context_.saving_status_) {
        r.ram_progress = l->ram_candidate_progress.load();
        r.disc_progress = l->disc_candidate_progress.load();
        // A negative progress means that there is no cloud candidate. It is left out so that the
        // list stays empty and prints as "n/a" instead of as -1.
        if (std::int64_t const cloud = l->cloud_candidate_progress.load(); cloud >= 0)
            r.cloud_progresses.push_back(cloud);
        for (std::size_t i = 0; i < 3; ++i)
            r.disc_sizes[i] = l->file_sizes[i].load();
        r.saved_local_progress = l->last_local_progress.load();
        r.saved_cloud_progress = l->last_cloud_progress.load();
        r.save_sizes = {l->last_request_size.load(), l->last_local_size.load(), l->last_cloud_size.load()};
    }
    return r;
}

// Returns the defaults when there is no environment or no game service, so the caller can format
// the result without checking. The environment has to be tested before it is fetched.
gamecenter_text_info_t GameCenterInfo() {
    gamecenter_text_info_t r;
    if (!kestel::env::exists())
        return r;
    auto const gc = kestel::env::the().gamecenter();
    if (!gc)
        return r;
    r.initialised = gc->is_init();
    // The player's details are asked for only once the service is initialised; the states,
    // counters and messages below are read either way.
    if (r.initialised) {
        r.player_id = gc->get_player_id();
        r.player_name = gc->get_player_name();
        r.signed_in = gc->is_signedin();
    }
    r.load_state = static_cast<std::int32_t>(gc->load_state());
    r.save_state = static_cast<std::int32_t>(gc->save_state());
    r.num_auth = gc->num_auth();
    r.num_gui = gc->num_gui();
    r.games_found = gc->loadedgames_total();
    r.resolve_count = gc->resolve_count();
    r.messages = gc->get_msgs();
    return r;
}

// Memory, locales and the windowing version are queried at each call, while the addresses, the
// network status and the GL limits come from the page's state, where the update, the network check
// and LoadGL put them.
hardware_text_info_t HardwareInfo(SessionInfo const& info, SystemInfoState const& s) {
    hardware_text_info_t r;
    r.resident_bytes = kestel::apple_util::resident_memory_bytes();
    r.network_status = s.network_status_->load();
    r.self_ips = s.self_ips_;
    std::vector<std::string> const locales = kestel::apple_util::preferred_locales();
    // The first locale counts as the preferred one. The test is needed because front() on an empty
    // vector is undefined.
    r.preferred_language = locales.empty() ? std::string() : locales.front();
    r.language_pref = info.context_.preferences_.GetLanguage();
    kestel::apple_util::windowing_version_t const v = kestel::apple_util::windowing_version();
    r.sdl_version = {v.major, v.minor, v.patch};
    r.sdl_compiled_version = v.compiled;
    r.sdl_revision = v.revision;
    r.sdl_platform = v.platform;
    r.native_size = info.game_data_.screen_size_;
    r.canvas_size = {static_cast<std::int32_t>(info.game_data_.drawable_size_.x),
                     static_cast<std::int32_t>(info.game_data_.drawable_size_.y)};
    r.gl_limits = s.gl_limits_;
    return r;
}

// Flattens the platform's device records into plain text fields. The enums become integers here,
// and DeviceTypeName and DeviceStateName turn those back into words, so the numbering on both
// sides has to agree. No environment or no snapshot gives an empty list.
std::vector<controller_device_text_t> ControllerDevices() {
    std::vector<controller_device_text_t> r;
    if (!kestel::env::exists())
        return r;
    // Our own share of the list: the platform replaces it on the main thread when devices come or go.
    std::shared_ptr<kestel::inputdevice_list const> const devices = kestel::env::the().input_devices().snapshot();
    if (!devices)
        return r;
    for (kestel::sdl_inputdevice_info_t const& d : *devices)
        r.push_back({.index = d.device_index,
                     .type = static_cast<std::int32_t>(d.api),
                     .state = static_cast<std::int32_t>(d.state),
                     .name = d.name,
                     .brand = kestel::joypad_kind_to_string(d.kind),
                     .open_error = d.open_error,
                     .attach_error = d.attach_error});
    return r;
}

// Online when an interface other than the loopback has a usable IPv4 address. Only the local
// interfaces are asked: the check sends nothing and waits for nobody.
void CheckNetwork(std::shared_ptr<std::atomic<std::int32_t>> status) {
    // Without initialised globals nothing is posted and the status keeps its last value. The
    // caller has already noted the time, so the next attempt comes a full period later.
    if (!Globals::Instance().IsInitialized())
        return;
    // The task owns a share of the atomic, so the store stays valid even if LoadGL has replaced
    // the page's state before the task runs.
    Globals::Instance().PostToMainThread([status = std::move(status)](Globals&, kestel::env&) {
        auto const ips = kestel::apple_util::get_self_ips();
        bool const online = std::any_of(ips.begin(), ips.end(), [](auto const& ip) { return ip.valid; });
        status->store(online ? 1 : 0);
    });
}

// Counts newline characters, which equals the number of lines because the text builders end their
// lines with one. An empty column counts as 0.
std::size_t LineCount(std::string const& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

// Instantiates the base class for this state type here, so that other translation units can link
// against its members.
template class MenuPage<SystemInfoState, dummy_t>;

void GameMenuRenderer_SystemInfo::LoadGL(IGeneralHandler_LoadParams&, SystemInfoState& state) {
    // The reset also returns the text to its base size and makes a new status atomic; a check
    // still under way then writes to the old one, which is no longer read.
    state = SystemInfoState{};
    if (gl::GLGlobalState const* gl = gl::GLGlobalState::instance_if_constructed(); gl && gl->hardware_limits()) {
        gl::GLHardwareInfo const& l = *gl->hardware_limits();
        // The order has to match kGlLabels in system_info_texts.cpp, which pairs labels and values
        // by index alone.
        state.gl_limits_ = {l.max_texture_size,        l.max_vertex_attribs,         l.max_texture_image_units,
                            l.max_combined_texture_image_units, l.max_elements_vertices, l.max_uniform_block_size,
                            l.max_program_texel_offset, l.program_binary_format_count};
    }
}

void GameMenuRenderer_SystemInfo::Update(SessionInfo const& info, SessionMutator& mutator,
                                         kestel::input_state const& input, SystemInfoState& s,
                                         inputhandled_t& handled) const {
    // Once the page is no longer current its state stands still, so while it fades out it shows
    // the last input and addresses it had.
    if (!SessionInfo::IsMenuOpen(info.event_history_) || SessionInfo::CurrentMenuPage(info.event_history_) != kPage)
        return;
    float const t = info.time_;
    if (t - s.last_ip_refresh_ > kRefreshPeriod) {
        s.last_ip_refresh_ = t;
        s.self_ips_ = kestel::apple_util::get_self_ips();
    }
    s.input_ = input;
    std::int64_t const progress = info.context_.saved_game_.GameProgress();
    // A negative progress means none. It becomes an empty optional before the conversion to
    // unsigned could turn it into a huge number.
    s.current_progress_ = progress < 0 ? std::nullopt : std::optional<std::uint64_t>(progress);
    // Takes a finished tap that nothing else has claimed, and only at a relative y below 0.8: a
    // release at 0.85 stays unhandled here. The index runs 0, 1, 2, 3 and back to 0, matching the
    // four scales in SystemInfoTextSize, and marking the tap as handled keeps later readers of the
    // flag from using it too.
    if (handled.handled == 0 && input.primary_phase == kestel::einput_phase::ended &&
        input.primary_touch_rel.pos.y < 0.8f) {
        s.text_scale_index_ = s.text_scale_index_ > 2 ? 0 : s.text_scale_index_ + 1;
        handled.handled = 1;
        mutator.PlayMenuClick(t);
    }
    if (t - s.last_network_check_ > kRefreshPeriod) {
        s.last_network_check_ = t;
        CheckNetwork(s.network_status_);
    }
}

void GameMenuRenderer_SystemInfo::CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame,
                                                   SystemInfoState const& s, dummy_t&) const {
    auto const& fades = info.game_data_.menu_page_fades_;
    // Drawing depends on the fade entry and not on the current page, so the page stays visible
    // while it fades out. Leaving here also saves the queries and text building below.
    bool const has_entry =
        std::any_of(fades.begin(), fades.end(), [](PageFade const& f) { return f.page_id == kPage; });
    float const a = PageAlpha(fades, kPage);
    if (!has_entry || a < 0.01f)
        return;
    math::Vec2<float> const screen = MenuScreenSize(info);
    // A slide offset of 1 moves the text by a quarter of the screen's width, for example 250
    // pixels on a screen 1000 wide.
    float const slide = GetPageSlideOffset(info, kPage) * 0.25f * screen.x;

    std::string left = MakeSavedGameInfoText(SavedGameInfo(info, s));
    left += MakeGameCenterInfoText(GameCenterInfo());
    std::array<std::uint64_t, 4> const logs = {util::log_count(0), util::log_count(1), util::log_count(2),
                                               util::log_count(3)};
    // The time and date are those of compiling this file, so a build that does not recompile it
    // keeps the old stamp.
    std::string right = MakeGeneralInfoText(logs, ZUV_VERSION, __TIME__ " " __DATE__);
    right += MakeHardwareInfoText(HardwareInfo(info, s));
    std::vector<controller_device_text_t> const devices = ControllerDevices();
    right += MakeGameControllerListText(devices, s.input_);

    // A portrait screen has no room for two columns side by side: the right one follows the left.
    bool const portrait = screen.x < screen.y;
    if (portrait) {
        left += right;
        right.clear();
    }
    // Sized by the longer column so that both share one text size. This has to follow the portrait
    // merge, which makes the left text longer.
    float z = SystemInfoTextSize(screen.y, std::max(LineCount(left), LineCount(right)), s.text_scale_index_);
    std::uint32_t const language = ns_loc::language_index_for_tag(info.game_data_.preferred_language_);
    std::string const font(ns_loc::font_for_language(language, "mplus"));
    // A line too long for its column (a library's revision text, a long message) shrinks both
    // columns, so that no line runs into the other column or off the screen.
    float const left_limit = portrait ? screen.x - 4.0f : 0.6f * screen.x - 8.0f;
    // Each column is laid out once only to measure its right edge. On a landscape screen 1000 wide
    // the left limit is 592; a left edge of 10 and a right edge of 1174 scale the size by 582 /
    // 1164, a half. The right column is then measured at the reduced size, and since the size only
    // shrinks, the left one still fits. The slide is left out, so the text keeps its size while
    // the page moves.
    for (auto const& [text, x, limit] : {std::tuple{&left, 10.0f, left_limit},
                                         std::tuple{&right, 0.6f * screen.x, screen.x - 4.0f}}) {
        if (text->empty())
            continue;
        gfx::TextDrawItem probe;
        gfx::LayoutTextNarrow(probe, *text, font, {x, 10.0f}, static_cast<std::int32_t>(screen.x),
                              static_cast<std::int32_t>(screen.y), {1, 1, 1}, z, a);
        if (probe.bounds.z > limit && probe.bounds.z > x)
            z *= (limit - x) / (probe.bounds.z - x);
    }
    struct pass_t {
        float d;  // pixels right and down
        math::Vec3<float> colour;
        std::uint32_t layer;
    };
    // The black copy, one pixel right and down in layer 2, serves as a shadow for the white text
    // in layer 3 and keeps it readable over a bright picture.
    for (pass_t const pass : {pass_t{1.0f, {0, 0, 0}, 2}, pass_t{0.0f, {1, 1, 1}, 3}}) {
        math::Vec2<float> const at[2] = {{slide + pass.d + 10.0f, pass.d + 10.0f},
                                         {slide + 0.6f * screen.x + pass.d, pass.d + 10.0f}};
        std::string const* texts[2] = {&left, &right};
        for (int column = 0; column < 2; ++column) {
            if (texts[column]->empty())
                continue;
            gfx::TextDrawItem item;
            gfx::LayoutTextNarrow(item, *texts[column], font, at[column], static_cast<std::int32_t>(screen.x),
                                  static_cast<std::int32_t>(screen.y), pass.colour, z, a);
            AddTextItemCopyToLayer(frame.frame, item, pass.layer);
        }
    }
}

}  // namespace game::ns_gamemenu
