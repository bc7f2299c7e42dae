/*
 * Shows a two-column text screen for local networking and lets a tap change its text size. The
 * update runs first: while the page is visible it renews the cached addresses and moves the size
 * step, both kept in the page state. Building the render data then only reads that state, adds the
 * live room, client id and player name, and composes both columns as plain strings. The strings'
 * newline counts decide one shared text size, and that size is needed before the right column can
 * be measured and placed. Both steps first look up the page's fade and stop when it is missing or
 * almost zero.
 */
#include "game_src/gamemenu/page_network_info.h"

#include <algorithm>
#include <array>
#include <memory>

#include <fmt/format.h>

#include "game_src/frame/frame_info.h"
#include "game_src/frame/frame_layers.h"
#include "game_src/gamemenu/detail/menu_page_impl.h"
#include "game_src/gamemenu/menu_services.h"
#include "game_src/general_handlers/igeneral_handler.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/session/game_data.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/session_state.h"
#include "kestel_src/env.h"
#include "kestel_src/gamecenter.h"
#include "gfx_src/text_layout.h"
#include "kestel_src/input_state.h"
#include "util_src/string_util.h"

namespace game::ns_gamemenu {

// Emits the page template's members for this state type in this source file. A second explicit
// instantiation with the same arguments elsewhere in the program would break the one-definition
// rule.
template class MenuPage<NetworkInfoState, dummy_t>;

namespace {

constexpr float kRefreshEvery = 10.0f;
// A fraction of the screen height, measured from the top; a tap at or below it is left unhandled
// here.
constexpr float kBottomBar = 0.8f;

// Gives nullopt when the page has no entry in the list, which the callers treat like a page faded
// out. With duplicate entries the first one counts.
std::optional<float> FadeOf(std::span<PageFade const> fades, std::uint8_t page) {
    for (PageFade const& f : fades)
        if (f.page_id == page)
            return f.alpha;
    return std::nullopt;
}

// Null stands for both no session and a room that is not running, so callers need one test. The
// pointer is borrowed from the session state and must not be kept beyond the current call.
MultiplayerSession const* RunningRoom(SessionInfo const& info) {
    MultiplayerSession const* m = info.session_state_.multiplayer_.get();
    return m && m->room_.running() ? m : nullptr;
}

// The environment is tested before it is fetched. A missing environment or service and a nameless
// player all give an empty string, which the right column prints as "no username".
std::string PlayerName() {
    if (!kestel::env::exists())
        return {};
    auto const service = kestel::env::the().gamecenter();
    return service ? service->get_player_name() : std::string();
}

// The room's participants; the room keeps no other client records yet.
std::string LeftColumn(MultiplayerSession const& room) {
    SceneParticipants const& p = room.participants_;
    std::string text = fmt::format("Connected Clients: {}\n", p.clients_.size());
    for (::ns_network::client_uid_t const id : p.clients_) {
        std::u32string const& name = p.get_name_u32(id);
        // Narrows the name to one byte per character, because DrawColumn widens the text again
        // byte by byte. U+00E9 becomes the byte E9 and survives; anything above U+00FF turns into
        // a question mark. The result is not UTF-8.
        std::string latin;
        for (char32_t const c : name)
            latin += c <= 0xFF ? static_cast<char>(c) : '?';
        text += fmt::format("-UID:{}{}\n Username:{}\n", id, id == p.local_id_ ? " (You)" : "", latin);
    }
    return text;
}

// Counts line ends, so a last line without "\n" would be missed; both column builders therefore
// end every line with one. Empty text counts as 0.
std::size_t LineCount(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Draws the text twice, a black copy one pixel right and down and then a white one, so it stays
// readable on a bright background. Positions and size arrive in pixels and are divided by the
// screen's size, as the layer takes fractions.
void DrawColumn(FrameInfoMutator& frame, std::string const& text, float x, float y, float size_px,
                math::Vec2<float> screen, float alpha) {
    std::u32string const wide = util::to_u32string(text);
    float const size = size_px / screen.y;
    AddTextToLayer(frame.frame, wide.data(), wide.size(), "oxygenmono", 2, 0, 0, (x + 1) / screen.x,
                   (y + 1) / screen.y, size, 0.0f, 0.0f, 0.0f, alpha, {0, 0});
    AddTextToLayer(frame.frame, wide.data(), wide.size(), "oxygenmono", 3, 0, 0, x / screen.x, y / screen.y,
                   size, 1.0f, 1.0f, 1.0f, alpha, {0, 0});
}

// The right column's left edge in pixels: at 0.64 of the width, or further left where its widest
// line would run past the screen's right edge (a narrow screen), but never left of the left margin.
float RightColumnX(std::string const& text, float size_px, math::Vec2<float> screen) {
    std::u32string const wide = util::to_u32string(text);
    gfx::TextDrawItem probe;
    // Laid out only to get the bounds; the probe is never drawn. The font and pixel size must
    // match what DrawColumn uses, or the width is wrong.
    gfx::LayoutText(probe, wide.data(), wide.size(), "oxygenmono", {0.0f, 0.0f},
                    static_cast<std::int32_t>(screen.x), static_cast<std::int32_t>(screen.y), {1, 1, 1}, size_px,
                    1.0f, 0);
    float const width = probe.bounds.z - probe.bounds.x;
    // On a 1000 pixel screen, a width of 300 gives 640, a width of 500 gives 490, and a width of
    // 1200 would give -210 and is held at 10.
    return std::max(10.0f, std::min(0.64f * screen.x, screen.x - 10.0f - width));
}

}  // namespace

std::string NetworkInfoRightColumn(std::vector<kestel::apple_util::self_ip_t> const& addresses,
                                   std::uint32_t uid, std::string_view username, bool room_running) {
    std::string text = "Network Info\n";
    for (auto const& a : addresses)
        text += fmt::format(" Local IP: {} ({})\n", a.address, a.valid ? "Valid" : "Invalid");
    text += fmt::format(" Local UID: {}\n", uid);
    text +=
        fmt::format(" Local Username: {}\n", username.empty() ? std::string_view("no username") : username);
    text += fmt::format(" Port broadcast: {}\n Port internal room: {}\n Port unreliable: {}\n",
                        kPortBroadcast, kPortInternalRoom, kPortUnreliable);
    if (!room_running)
        text += "\nMultiplayer not active\n";
    return text;
}

// With 1080 pixels and 10 lines the base is 1080 / 42 = 25.7, and step 1 makes it 34.2. The step
// multiplies after the minimum, so the largest step never goes below 32. The clamp keeps the table
// index valid for any step.
float NetworkInfoTextSize(float screen_height, std::size_t lines, int size_step) {
    static constexpr std::array<float, 4> kSteps = {1.0f, 1.33f, 1.66f, 2.0f};
    float const base = std::max(16.0f, screen_height / (static_cast<float>(lines) + 32.0f));
    return base * kSteps[static_cast<std::size_t>(std::clamp(size_step, 0, 3))];
}

void GameMenuRenderer_NetworkInfo::LoadGL(IGeneralHandler_LoadParams&, NetworkInfoState& state) {
    state = NetworkInfoState{};
}

void GameMenuRenderer_NetworkInfo::Update(SessionInfo const& info, SessionMutator& mutator,
                                          kestel::input_state const& input, NetworkInfoState& s,
                                          inputhandled_t& handled) const {
    std::optional<float> const fade = FadeOf(info.game_data_.menu_page_fades_, kPageNetworkInfo);
    // A page out of sight neither refreshes its addresses nor reacts to taps meant for other
    // pages.
    if (!fade || *fade < 0.01f)
        return;
    if (info.time_ - s.refresh_time_ > kRefreshEvery) {
        s.refresh_time_ = info.time_;
        s.addresses_ = kestel::apple_util::get_self_ips();
    }
    // Acts on the release of a touch, and only if nothing before it took the input; setting the
    // flag keeps later handlers from using the same tap.
    if (handled.handled == 0 && input.primary_phase == kestel::einput_phase::ended &&
        input.primary_touch_rel.pos.y < kBottomBar) {
        // Wraps from 3 back to 0, so the step stays within the size table.
        s.size_step_ = (s.size_step_ + 1) % 4;
        handled.handled = 1;
        mutator.PlayMenuClick(info.time_);
    }
}

void GameMenuRenderer_NetworkInfo::CreateRenderData(SessionInfo const& info, FrameInfoMutator& frame,
                                                    NetworkInfoState const& s, dummy_t&) const {
    std::optional<float> const fade = FadeOf(info.game_data_.menu_page_fades_, kPageNetworkInfo);
    if (!fade || *fade <= 0.01f)
        return;
    MultiplayerSession const* room = RunningRoom(info);
    std::uint32_t const uid = info.game_data_.local_id_;
    std::string const left = room ? LeftColumn(*room) : std::string();
    std::string const right = NetworkInfoRightColumn(s.addresses_, uid, PlayerName(), room != nullptr);
    math::Vec2<float> const screen = MenuScreenSize(info);
    // Sized by the menu's text height, so that a portrait screen's lines keep to its width.
    float const size =
        NetworkInfoTextSize(MenuTextHeight(screen), std::max(LineCount(left), LineCount(right)), s.size_step_);
    // A slide offset of 1 moves both columns by a quarter of the screen width.
    float const dx = 0.25f * GetPageSlideOffset(info, kPageNetworkInfo) * screen.x;
    if (!left.empty())
        DrawColumn(frame, left, 10.0f + dx, 10.0f, size, screen, *fade);
    // The slide is added after the column is placed, so the left margin limit does not hold the
    // column back while the page slides.
    DrawColumn(frame, right, RightColumnX(right, size, screen) + dx, 10.0f, size, screen, *fade);
}

}  // namespace game::ns_gamemenu
