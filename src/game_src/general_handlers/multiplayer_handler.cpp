/*
 * Keeps the local player in a room with the others on the same mountain and shows what happens
 * there. While the multiplayer tool is active, an update finds this device's address, opens the
 * session if there is none, takes in room events and datagrams, sends the local rider's frame and
 * name, and then drives the shared challenge and moves the remote riders. Leaving the tool
 * destroys the session and queues its entities for removal. The session lives in the session
 * state, while the address, names and latest event text live in the handler's own state and
 * outlast it. The render step reads both and draws one line at the bottom: a recent event, or else
 * the status of the challenge.
 */
#include "game_src/general_handlers/multiplayer_handler.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game_src/character/character_models.h"
#include "game_src/events/event_history.h"
#include "game_src/frame/frame_info.h"
#include "game_src/frame/frame_layers.h"
#include "game_src/gamemenu/active_tool_state.h"
#include "game_src/general_handlers/detail/general_handler_impl.h"
#include "game_src/general_handlers/game_texts.h"
#include "game_src/general_handlers/general_handler_load_params.h"
#include "game_src/general_handlers/tricks/trick_names.h"
#include "game_src/multiplayer/client_general_info.h"
#include "game_src/multiplayer/game_messages.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/multiplayer/peer_sources.h"
#include "game_src/multiplayer/remote_player_proxies.h"
#include "game_src/multiplayer/replicated_events.h"
#include "game_src/multiplayer/shared_challenge_driver.h"
#include "game_src/player/player_state.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/scene/scene_header.h"
#include "game_src/scene/scene_info.h"
#include "game_src/scene/scene_proxy.h"
#include "game_src/session/game_data.h"
#include "game_src/session/misc_immortal_data.h"
#include "game_src/session/random_sequences.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_mutator.h"
#include "game_src/session/session_state.h"
#include "game_src/skimarks/ski_contact.h"
#include "game_src/skimarks/skimarks_stamps.h"
#include "game_src/update_context.h"
#include "game_src/world/weapon_data.h"
#include "gfx_src/text_layout.h"
#include "kestel_src/device_utils.h"
#include "loc_src/languages.h"
#include "network_src/msg_packer.h"
#include "util_src/log.h"
#include "util_src/string_util.h"

namespace game {

namespace {

using ns_game_texts::Translate;

// Also the least time between two "Network error" texts.
constexpr float kProbeEvery = 5.0f;         // seconds between address probes while none is found
constexpr float kEventTextFor = 3.0f;       // seconds a join, leave or time-out text shows
constexpr int kNetworkErrorMs = 3000;
constexpr float kStatusHeight = 0.045f;  // of the screen height
constexpr float kStatusRaise = 0.06f;    // the status line's centre above the bottom edge
constexpr std::uint64_t kLogRemoteEvery = 30;  // frames between the remote riders' log lines
constexpr std::size_t kModelBytes = 256;       // any model byte: the local catalogue draws the outfit

// The English text is the translation key, so a translation has to keep its {} places for the
// arguments to land in.
std::u32string Format(std::string_view key, std::initializer_list<std::u32string_view> args) {
    return FormatText(Translate(key), args);
}

// For log lines: each code point from 0x80 up becomes one '?', so "Zoë" is logged as "Zo?".
std::string Latin(std::u32string const& text) {
    std::string out;
    for (char32_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Positions from the wire must lie within the mountain (with a margin) before they reach the height
// sampling, the entity index or the ski tracks.
float WorldExtent(SessionInfo const& info) {
    math::Vec2<float> const lo = info.scene_proxy_.world_min_;
    math::Vec2<float> const hi = info.scene_proxy_.world_max_;
    // The largest distance of a border from zero on either axis, used as one limit for both. With
    // borders (-500, -300) and (800, 600) it is 800, and 900 with the margin. All-zero borders, as
    // without a scene, give 20000 instead, so that positions are not all refused.
    float const extent = std::max({std::abs(lo.x), std::abs(lo.y), std::abs(hi.x), std::abs(hi.y)});
    return extent > 0.0f ? extent + 100.0f : 20000.0f;
}

// The loaded mountain's ground rectangle; unbounded before a scene is there.
world_rect_t WorldRect(SessionInfo const& info) {
    math::Vec2<float> const lo = info.scene_proxy_.world_min_;
    math::Vec2<float> const hi = info.scene_proxy_.world_max_;
    // Both sides must have a positive length; a rectangle that is flat on one axis counts as no
    // scene.
    return hi.x > lo.x && hi.y > lo.y ? world_rect_t{.min = lo, .max = hi} : world_rect_t{};
}

// Without a scene there is nothing to sample, so the ground is taken as height 0.
float GroundAt(SessionInfo const& info, float x, float y) {
    return info.scene_proxy_.editor_scene_ != nullptr ? info.scene_proxy_.GetGroundPoint({x, y}).z : 0.0f;
}

}  // namespace

// What outlives a single session: leaving the room resets only the address here, while names,
// times and the last event text stay.
struct ImplHandlerMultiplayer {
    // True when the name in use came from the preferences and not from a default; the periodic
    // name check in impl_update depends on it.
    bool name_from_preferences_ = false;
    std::optional<std::uint64_t> last_shared_challenge_;
    std::string send_buffer_ = std::string(kPlayerFrameBuffer, ' ');  // the fixed output area of the messages
    // Game s at which event_text_ was set. The text is not cleared when its time is up; its age
    // alone decides whether it shows, and also times the fade-in of the status line after it.
    float event_text_time_ = 0.0f;
    std::u32string event_text_;
    // Null until a probe finds a valid address, and again after leaving the room; no session is
    // opened while it is null.
    std::shared_ptr<std::string> self_ip_;
    float last_ip_probe_time_ = 0.0f;
    float last_network_error_time_ = 0.0f;
    // The form of local_name_ that is sent to others, without trailing spaces;
    // set_local_player_name derives it.
    std::string broadcast_name_ = "unknown";
    std::string local_name_ = "unknown";

    // There is one slot: a new event replaces the text still showing and starts its time again, so
    // of several events in one update only the last is seen. The log keeps them all.
    void SetEventText(std::u32string text, float now) {
        LOG_I << Latin(text);
        event_text_ = std::move(text);
        event_text_time_ = now;
    }
};

template class GeneralHandler<multiplayer_renderdata_t>;

// The screen's shape picks the word and the uid the number. 1024 x 768 gives 1.33, an "iPad"; 1334
// x 750 gives 1.78, an "iPhone"; with uid 20000 the number is 20000 - 2 * 9973 = 54. Width must be
// the long side, as in landscape, and the max calls keep a zero size from dividing by zero.
std::string DefaultPlayerName(int width, int height, std::uint32_t uid) {
    float const ratio = static_cast<float>(std::max(width, 1)) / static_cast<float>(std::max(height, 1));
    return std::string(ratio < 1.55f ? "iPad" : "iPhone") + std::to_string(uid % 9973u);
}

// Picks the status line as a translation key with its arguments; an empty key means no line. The
// cases go from no shared challenge, through one without the local player, to the local player
// running and then finished. It changes nothing, so the render step can call it each frame.
multiplayer_status_t MultiplayerStatus(SceneParticipants const& p, bool popup_open, bool countdown) {
    constexpr std::string_view kWaiting = "Waiting for players...";
    if (popup_open)
        return {};
    // The local player is in clients_ too, so an empty list is not the test for being alone.
    bool const alone = std::none_of(p.clients_.begin(), p.clients_.end(),
                                    [&p](client_uid_t id) { return id != p.local_id_; });
    auto const count = [](std::size_t n) { return util::to_u32string_u64(n); };
    challenge_record_t const* record = p.active_record();
    // Without a shared challenge, clients may still be busy with one of their own: one is named,
    // several are only counted.
    if (record == nullptr) {
        std::vector<client_uid_t> busy;
        for (client_uid_t id : p.clients_)
            if (p.has_client_challenge(id))
                busy.push_back(id);
        if (busy.empty())
            return {alone ? kWaiting : std::string_view{}, {}};
        if (busy.size() == 1)
            return {"Waiting for {} to finish unknown challenge...", {p.get_name_u32(busy.front())}};
        return {"Waiting for {} participants to finish their unknown challenge...", {count(busy.size())}};
    }
    member_t const* self = p.active_member(p.local_id_);
    // A shared challenge is on but the local player is not in it, so nobody's finish is awaited
    // here.
    if (self == nullptr)
        return {alone ? kWaiting : std::string_view{}, {}};
    std::vector<client_uid_t> running;
    bool others = false;
    // Any state other than Running counts as ended, however the challenge ended for that member.
    bool others_ended = false;
    for (member_t const& m : record->members) {
        if (m.uid == p.local_id_)
            continue;
        others = true;
        if (m.state == member_t::Running)
            running.push_back(m.uid);
        else
            others_ended = true;
    }
    // While the local player runs, a line shows only if nobody else does. With A ended and B
    // running there is none; once B ends too it is "You are the last one in the challenge". During
    // the countdown the same situation reads as starting alone.
    if (self->state == member_t::Running) {
        if (countdown)
            return {running.empty() ? "Starting challenge by yourself" : std::string_view{}, {}};
        if (!others_ended)
            return {others ? std::string_view{} : "In challenge by yourself", {}};
        return {running.empty() ? "You are the last one in the challenge" : std::string_view{}, {}};
    }
    // The local player has finished, so the line names those still running, up to two; from three
    // on it gives the number, as in "Waiting for 3 contenders to finish challenge...".
    switch (running.size()) {
    case 0:
        return {};
    case 1:
        return {"Waiting for {} to finish challenge...", {p.get_name_u32(running[0])}};
    case 2:
        return {"Waiting for {} and {} to finish challenge...",
                {p.get_name_u32(running[0]), p.get_name_u32(running[1])}};
    default:
        return {"Waiting for {} contenders to finish challenge...", {count(running.size())}};
    }
}

// The count includes the local player, so above 1 means someone is there to receive, and a frame
// goes out each update. Alone, one goes out every 320 updates, at 16, 336, 656 and so on.
bool SendPlayerFrameNow(std::size_t clients, std::uint64_t frame) {
    return clients > 1 || frame % 320 == 16;
}

// True at updates 27, 219, 411 and so on. The remainders 16 of 320 and 27 of 192 never meet, so a
// lone player does not send its frame and its periodic name in the same update.
bool SendUsernameNow(std::uint64_t frame) {
    return frame % 192 == 27;
}

Handler_Multiplayer::Handler_Multiplayer()
    : GeneralHandler("multiplayer"), impl_(std::make_shared<ImplHandlerMultiplayer>()) {
    set_local_player_name("unknown");
}

Handler_Multiplayer::~Handler_Multiplayer() = default;

// Keeps the name as given in local_name_, which is later compared with the preference, and derives
// the sent form: "Ann  " becomes "Ann" when bare and "Ann " otherwise, and a blank name becomes
// "unknown".
void Handler_Multiplayer::set_local_player_name(std::string const& name, bool bare) {
    impl_->local_name_ = name;
    // For a name that is empty or all spaces the search returns npos, and npos + 1 wraps to 0,
    // which leaves an empty string for the next check.
    std::string broadcast = name.substr(0, name.find_last_not_of(' ') + 1);
    if (broadcast.empty())
        broadcast = "unknown";
    if (!bare)
        broadcast += ' ';
    impl_->broadcast_name_ = std::move(broadcast);
}

std::string const& Handler_Multiplayer::local_player_name() const { return impl_->local_name_; }

std::string const& Handler_Multiplayer::broadcast_name() const { return impl_->broadcast_name_; }

void Handler_Multiplayer::impl_load_gl(IGeneralHandler_LoadParams& params) {
    std::string const& name = params.preferences.GetLocalPlayerName();
    impl_->name_from_preferences_ = !name.empty();
    // "LocalPlayer" stands in only until a session opens; impl_update then reads the preference
    // again and falls back to DefaultPlayerName.
    set_local_player_name(name.empty() ? "LocalPlayer" : name, true);
}

namespace {

// Where one of this game's snowballs is now: the end of its trail and its velocity.
std::optional<bullet_now_t> FindOwnBullet(EntityTree const& tree, std::uint64_t bullet_id) {
    std::optional<std::uint32_t> const id = FindWeaponBulletEntity(tree, bullet_id);
    // The cast gives null for an entity of another type, so a missing entity, a wrong type and an
    // empty trail all end in nullopt, and back() is never called on an empty trail.
    auto const* b = id ? dynamic_cast<ns_entitydata::WeaponBullet const*>(tree.entity(*id).data_.get()) : nullptr;
    if (b == nullptr || b->trail.empty())
        return std::nullopt;
    return bullet_now_t{.position = b->trail.back().position, .velocity = b->velocity};
}

// The local player's frame: pose relative to its centre, centre, velocity, sport, outfit, challenge,
// and its weapon and contact events of the last 3 s.
PlayerFrameMessage MakeLocalFrame(SessionInfo const& info, EntityTree const& tree, client_uid_t uid) {
    // Needs at least one player; the first is the local one.
    PlayerState const& player = info.players_[0];
    PlayerFrameMessage m;
    m.client_uid = uid;
    m.sender_time = info.time_;
    math::Vec3<float> const centre = GetPlayerCenterPosition(player);
    CharacterParts world;
    CharacterParts relative;
    MakeCharacterParts(world, player);
    // The parts are sent as offsets from the centre, and the centre separately: with the centre at
    // (100, 50, 10), a part at (100.5, 50, 11) goes out as (0.5, 0, 1). A receiver can then move
    // the whole pose by moving the centre.
    OffsetCharacterParts(relative, world, centre * -1.0f);
    EncodePoseParts(relative, m);
    m.position = centre;
    m.velocity = GetPlayerVelocity(player);
    m.sport = info.GetPlayerSport();
    // The message has one byte for the outfit. The cap comes before the cast because 256 would
    // otherwise wrap to 0.
    m.model = static_cast<std::uint8_t>(std::min(info.context_.preferences_.GetUInt("character_model_idx", 0), 255u));
    m.info = MakeClientGeneralInfo(info);
    CollectOwnEvents(info.event_history_, uid, info.time_,
                     [&tree](std::uint64_t bullet_id) { return FindOwnBullet(tree, bullet_id); }, m);
    return m;
}

// Joins, sightings, leaves and time-outs the room collected since the last update.
void ProcessClientEvents(ImplHandlerMultiplayer& impl, MultiplayerSession& s, float now) {
    // Joins are handled before leaves and time-outs, so a client that came and went between two
    // updates is inserted first and then removed, and does not linger in the list.
    SceneParticipants& p = s.participants_;
    s.room_.process_joined_clients([&](::ns_network::room_id_t const&, client_uid_t const& uid) {
        LOG_I << "Client joined multiplayer:" << static_cast<unsigned long>(uid);
        p.insert_client(uid);
        // Sent at once on a join, so the newcomer need not wait up to 192 updates for the periodic
        // name.
        std::string const bytes = PackUsername({.client_uid = p.local_id_, .name = impl.broadcast_name_});
        s.room_.send_to_all(bytes.data(), bytes.size());
    });
    s.room_.process_seen_clients([&](::ns_network::room_id_t const&, client_uid_t const& uid,
                                     ::ns_network::ip_t const& ip) { p.set_client_ip(uid, ip); });
    auto const gone = [&](client_uid_t uid, std::string_view key) {
        // A uid the room entered but that never connected (announces without pings, as a flood of
        // forged announces is) never joined: its going is no news.
        if (!p.clients_.contains(uid))
            return;
        // The name must be read before remove_client, as the text still needs it afterwards.
        std::u32string const name = p.get_name_u32(uid);
        p.remove_client(uid, now);
        s.EraseFrame(uid);
        impl.SetEventText(Format(key, {name}), now);
    };
    s.room_.process_left_clients(
        [&](::ns_network::room_id_t const&, client_uid_t const& uid) { gone(uid, "{} left multiplayer"); });
    s.room_.process_timed_out_clients(
        [&](::ns_network::room_id_t const&, client_uid_t const& uid) { gone(uid, "{} timed out"); });
}

// One datagram of the game port: a username or a player frame; anything else is counted and dropped.
// Only a connected client, speaking from its own endpoint, names itself or moves its rider; nobody
// renames the local player. The events a frame carries are raised through `mutator`.
void ReadMessage(ImplHandlerMultiplayer& impl, MultiplayerSession& s, SessionInfo const& info,
                 SessionMutator& mutator, ::ns_network::client_table_t const& connected, std::string_view datagram,
                 ::ns_network::udp_endpoint_t from) {
    float const now = info.time_;
    SceneParticipants& p = s.participants_;
    message_counters_t& c = s.counters_;
    // Checked before anything is unpacked, so a datagram from an unknown source costs no more than
    // a counter.
    if (!MayComeFromPeer(from, connected)) {
        ++c.refused_;
        return;
    }
    std::optional<::ns_network::msg_type_t> const type = ::ns_network::get_msg_type(datagram);
    if (type == ::ns_network::kMsgUsername) {
        std::optional<UsernameMessage> const m = UnpackUsername(datagram);
        if (!m)
            return;
        // Messages under the local uid stop here, whoever sent them, so they can neither rename
        // the local player nor add a remote rider for it.
        if (m->client_uid == p.local_id_) {
            ++c.all_including_self_;
            return;
        }
        // Counts the well-formed names from other uids, including those refused just below;
        // per_client_ holds the accepted ones alone.
        ++c.username_;
        if (!p.clients_.contains(m->client_uid) ||
            JudgePeerSource(m->client_uid, from, connected) != EPeerSource::Accepted) {
            ++c.refused_;
            return;
        }
        // Counted per client only once the uid is known to be the sender's: forged uids grow nothing.
        ++c.per_client_[m->client_uid].usernames;
        // Names are sent again every 192 updates, so the text comes up only when the name differs
        // from the one held. The comparison must come before set_display_name makes them equal.
        if (p.get_name(m->client_uid) != m->name) {
            std::vector<SceneHeader> const& headers = info.GetAllSceneHeaders();
            std::uint64_t const scene = info.CurrentSceneIndex();
            // A scene index beyond the list gives an empty mountain name instead of a read past
            // the end.
            std::u32string const mountain = scene < headers.size() ? headers[scene].displayname_u32_ : U"";
            impl.SetEventText(Format("{} joined {}", {util::to_u32string(m->name), mountain}), now);
        }
        p.set_display_name(m->client_uid, m->name);
        return;
    }
    if (type != ::ns_network::kMsgPlayerFrame) {
        ++c.unknown_;
        return;
    }
    std::optional<PlayerFrameMessage> const m = UnpackPlayerFrame(datagram);
    if (!m)
        return;
    if (m->client_uid == p.local_id_) {
        ++c.all_including_self_;
        return;
    }
    ++c.pframe_;
    if (!p.clients_.contains(m->client_uid) ||
        JudgePeerSource(m->client_uid, from, connected) != EPeerSource::Accepted) {
        ++c.refused_;
        return;
    }
    ++c.per_client_[m->client_uid].pframes;
    // This comes before FindOrAddFrame, so a refused frame adds no rider.
    if (!PlayerFrameIsSane(*m, WorldExtent(info), kModelBytes)) {
        ++c.refused_;
        return;
    }
    ParticipantFrame& frame = s.FindOrAddFrame(m->client_uid);
    // Old, invalid and too-early frames return here, before pose, challenge info or events are
    // touched. A restarted sender clock goes on after its old snapshots are dropped, so the rider
    // is not blended from where it was before.
    switch (JudgeSenderTime(frame.clock, m->sender_time, now)) {
    case ESenderTime::Old:
        ++c.per_client_[m->client_uid].pframes_old;
        return;
    case ESenderTime::Invalid:
    case ESenderTime::TooFarAhead:
        ++c.refused_;
        return;
    case ESenderTime::Restarted:
        frame.snapshots.clear();  // shown afresh where it is now
        break;
    case ESenderTime::Newer:
        break;
    }
    ApplyPlayerFrame(frame, *m, now);
    p.apply_general_info(m->client_uid, m->info, m->sender_time, now);
    // A frame carries the events of the last 3 s, so one event can arrive in many frames. The keys
    // and the weapon gate therefore belong to the session and not to the single message.
    replication_t replicated = ReplicatePeerEvents(*m, now, s.keys_, s.weapon_gate_);
    c.events_refused_ += replicated.refused;
    for (GameEvent& e : replicated.events)
        mutator.event_history_.PushEvent(std::move(e));
}

// Each remote rider's skis or board from its previous shown pose to this one, into the snow.
void LayRemoteRiderTracks(MultiplayerSession& s, SessionInfo const& info, SessionMutator& mutator,
                          world_rect_t const& world) {
    if (info.scene_proxy_.editor_scene_ == nullptr)
        return;
    // The cursor points into the data that outlives scenes, so the stamps draw on from where the
    // sequence stands.
    ns_skimarkshandler::random_floats_t const random{.table = RandomFloatSequence(),
                                                     .cursor = &mutator.immortal_.Data().random_cursor_};
    for (ParticipantFrame& f : s.frames_) {
        // A rider without a pair of poses to join leaves no track in this update and is not
        // counted in tracks_laid.
        auto const poses = TrackSnapshots(f, world);
        if (!poses)
            continue;
        // The later pose's sport is used for both contacts, so the two ends of a track have the
        // same kind of footprint even if the rider has just changed sport.
        std::uint8_t const sport = poses->second->sport;
        auto const contact = [sport](ParticipantFrame::snapshot_t const& snapshot) {
            std::vector<posed_part_t> const posed = ToPosedParts(snapshot.parts);
            return MakeSkiContactFromParts(posed, sport);
        };
        ns_skimarkshandler::AddSkiTrackMarks(mutator.skimarks_handler_, info.session_state_.ski_mark_offset_, sport,
                                             contact(*poses->first), contact(*poses->second), info.scene_proxy_,
                                             random, false);
        ++f.tracks_laid;
    }
}

// Every remote rider moved one update, its tracks stamped and its proxy body kept in step with it.
void UpdateRemoteRiders(MultiplayerSession& s, SessionInfo const& info, SessionMutator& mutator, std::uint64_t frame) {
    // The order matters: the shown poses move first, because the tracks and the proxy bodies are
    // both taken from them.
    float const now = info.time_;
    world_rect_t const world = WorldRect(info);
    ground_height_fn const ground = [&info](float x, float y) { return GroundAt(info, x, y); };
    for (ParticipantFrame& f : s.frames_)
        UpdateParticipantFrame(f, now, ground, world);
    LayRemoteRiderTracks(s, info, mutator, world);
    // The sync returns the ids that are no longer wanted; they are queued through the mutator and
    // not removed on the spot.
    for (std::uint32_t const id : SyncRemotePlayerProxies(mutator.entity_tree_, s.frames_, now))
        mutator.QueueEntityRemoval(id);
    if (frame % kLogRemoteEvery != 0)
        return;
    for (ParticipantFrame const& f : s.frames_) {
        // Looked up with find, so logging adds no entry; a rider without counters is logged with 0
        // frames.
        auto const counts = s.counters_.per_client_.find(f.uid);
        LOG_I << "Remote player" << static_cast<unsigned long>(f.uid) << "at" << f.shown_position.x
              << f.shown_position.y << f.shown_position.z << "received" << f.position.x << f.position.y
              << f.position.z << "sent" << f.sender_time << "frames"
              << static_cast<unsigned long>(counts == s.counters_.per_client_.end() ? 0 : counts->second.pframes)
              << "snapshots" << static_cast<unsigned long>(f.snapshots.size()) << "tracks"
              << static_cast<unsigned long>(f.tracks_laid) << "proxies"
              << static_cast<unsigned long>(
                     mutator.entity_tree_.subtype_list(EGameItemSub::Character_MultiplayerFrameProxy).size());
    }
}

}  // namespace

// Goes through three gates, each ending the update early: the tool must be active, an address
// known and a session open, which is created here if needed. The rest runs in a fixed order: room
// events, messages, the own frame and name, the shared challenge, and the remote riders last.
void Handler_Multiplayer::impl_update(SessionInfo const& info, SessionMutator& mutator, kestel::input_state const&,
                                      inputhandled_t&) {
    ImplHandlerMultiplayer& impl = *impl_;
    float const now = info.time_;
    std::unique_ptr<MultiplayerSession>& session = mutator.session_state_.multiplayer_;
    if (ActiveToolState::Get() != ActiveToolState::kMultiplayer) {
        // The cleanup runs once, on the first update after the tool was left; later ones find no
        // session and return at once.
        if (session) {
            session.reset();  // leaves the room
            // The address may have changed by the next visit, so it is looked up again.
            // last_ip_probe_time_ stays, so that lookup still keeps the 5 s spacing.
            impl.self_ip_.reset();
            // The remote riders' bodies and the room's ramps go with it.
            for (std::uint32_t const id : AllRemotePlayerProxies(mutator.entity_tree_))
                mutator.QueueEntityRemoval(id);
            for (std::uint32_t const id : mutator.entity_tree_.subtype_list(EGameItemSub::Weapon_Proxy_WeaponObstacle0))
                mutator.QueueEntityRemoval(id);
        }
        return;
    }
    if (!impl.self_ip_ && now - impl.last_ip_probe_time_ > kProbeEvery) {
        impl.last_ip_probe_time_ = now;
        std::vector<kestel::apple_util::self_ip_t> const ips = kestel::apple_util::get_self_ips();
        if (!ips.empty()) {
            // Only the first address counts. If it is not valid, self_ip_ stays null and the next
            // probe follows after more than 5 s.
            if (ips.front().valid)
                impl.self_ip_ = std::make_shared<std::string>(ips.front().address);
            LOG_I << "Self IP-Address:" << ips.front().address << "Valid:" << (ips.front().valid ? 1 : 0);
        }
    }
    if (!impl.self_ip_) {
        if (now - impl.last_network_error_time_ > kProbeEvery) {
            impl.last_network_error_time_ = now;
            ns_game_texts::AddUpperLeftText(info, mutator, Translate("Network error"), kNetworkErrorMs);
        }
        return;
    }
    client_uid_t const uid = info.game_data_.local_id_;
    if (!session) {
        std::string const& preferred = info.context_.preferences_.GetLocalPlayerName();
        impl.name_from_preferences_ = !preferred.empty();
        math::Vec2<std::int32_t> const screen = info.game_data_.screen_size_;
        set_local_player_name(preferred.empty() ? DefaultPlayerName(screen.x, screen.y, uid) : preferred, true);
        session = std::make_unique<MultiplayerSession>();
        ::ns_network::room_handler& room = session->room_;
        // The scene index is the room, so players on the same mountain meet. The room gets its id,
        // address, uid and version before run() starts it.
        room.set_room_id(info.CurrentSceneIndex());
        room.set_self_ip(*impl.self_ip_);
        room.set_self_client_uid(uid);
        room.set_version(0);
        room.run();
        SceneParticipants& p = session->participants_;
        p.local_id_ = uid;
        // The local player is a client of its own room; SendPlayerFrameNow and MultiplayerStatus
        // count on that.
        p.insert_client(uid);
        p.set_client_ip(uid, *impl.self_ip_);
        p.set_display_name(uid, impl.broadcast_name_);
        session->keys_.bullets_fired.reserve(1024);
        session->keys_.bullets_slapped.reserve(1024);
        session->keys_.bullets_hit_player.reserve(1024);
        session->weapon_gate_ = PeerWeaponGate({.world_min = info.scene_proxy_.world_min_,
                                                .world_max = info.scene_proxy_.world_max_});
        LOG_I << "Multiplayer room" << static_cast<unsigned long>(info.CurrentSceneIndex()) << "as"
              << static_cast<unsigned long>(uid) << impl.broadcast_name_;
    }
    MultiplayerSession& s = *session;
    SceneParticipants& p = s.participants_;
    std::uint64_t const frame = info.update_count_;

    // Before the messages, so that someone who joined since the last update is already in clients_
    // when its first name or frame is judged.
    ProcessClientEvents(impl, s, now);
    // Held for the whole message loop, so all datagrams of this update are judged against the same
    // table and it stays alive meanwhile.
    std::shared_ptr<::ns_network::client_table_t const> const connected = s.room_.connected_clients();
    s.room_.process_messages(
        [&](::ns_network::room_id_t const&, std::string_view datagram, ::ns_network::udp_endpoint_t from) {
            ReadMessage(impl, s, info, mutator, *connected, datagram, from);
        });
    // Built even when it is not sent, because its challenge info also goes into the local player's
    // own entry below.
    PlayerFrameMessage const own = MakeLocalFrame(info, mutator.entity_tree_, uid);
    if (SendPlayerFrameNow(p.clients_.size(), frame)) {
        // Only the n bytes written are sent; the buffer itself keeps its fixed size.
        std::size_t const n = PackPlayerFrame(own, impl.send_buffer_);
        s.room_.send_to_all(impl.send_buffer_.data(), n);
    }
    p.apply_general_info(uid, own.info, now, now);
    NoteOwnEvents(info.frame_events_, uid, s.keys_, s.weapon_gate_);
    if (SendUsernameNow(frame)) {
        std::string const& preferred = info.context_.preferences_.GetLocalPlayerName();
        // A default name gives way once a preference is set, and a name from the preferences
        // follows their changes. Both are looked at only when a name is due, so a change can take
        // up to 192 updates to reach the others.
        if ((!impl.name_from_preferences_ && !preferred.empty()) ||
            (impl.name_from_preferences_ && preferred != impl.local_name_)) {
            set_local_player_name(preferred, true);
            impl.name_from_preferences_ = true;
            p.set_display_name(uid, impl.broadcast_name_);
        }
        std::string const bytes = PackUsername({.client_uid = uid, .name = impl.broadcast_name_});
        s.room_.send_to_all(bytes.data(), bytes.size());
    }
    // Runs after the messages and the own info are applied, so it works with the newest state of
    // all participants.
    DriveSharedChallenge(info, mutator, s, impl.last_shared_challenge_);
    UpdateRemoteRiders(s, info, mutator, frame);
}

void Handler_Multiplayer::CreateRenderData(SessionInfo const& info, FrameInfoMutator& mutator,
                                           multiplayer_renderdata_t&) {
    MultiplayerSession const* s = info.session_state_.multiplayer_.get();
    if (s == nullptr || SessionInfo::IsMenuOpen(info.event_history_))
        return;
    ImplHandlerMultiplayer const& impl = *impl_;
    float const t = info.time_ - impl.event_text_time_;
    std::u32string text;
    float alpha = 1.0f;
    if (!impl.event_text_.empty() && t < kEventTextFor) {
        text = impl.event_text_;
        // Fades in over 0.1 s, holds until 2.5 s and fades out by 3 s: at 0.05 s alpha is 0.5, at
        // 2.75 s it is 1 - 2 * 0.25 = 0.5.
        alpha = t < 0.1f ? t / 0.1f : (t > 2.5f ? 1.0f - 2.0f * (t - 2.5f) : 1.0f);
    } else {
        multiplayer_status_t const status = MultiplayerStatus(
            s->participants_, info.event_history_.IsPopupOpen(), info.DuelCountdownTime(info.time_).has_value());
        // No line names more than two.
        auto const arg = [&status](std::size_t i) {
            return i < status.args.size() ? std::u32string_view(status.args[i]) : std::u32string_view();
        };
        if (!status.key.empty())
            text = FormatText(Translate(status.key), {arg(0), arg(1)});
        // The status line fades in during the half second after an event text: at t = 3.25 s alpha
        // is 0.5.
        alpha = std::clamp((t - kEventTextFor) / 0.5f, 0.0f, 1.0f);
        // With no event so far there is no text to follow, and t is just the game time, which
        // would hide the line for the first 3 s.
        if (impl.event_text_.empty())
            alpha = 1.0f;
    }
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    if (text.empty() || alpha <= 0.01f)
        return;
    // Centred at the bottom of the screen, raised so that the whole line shows.
    AddTextToLayer(mutator.frame, text.data(), text.size(), ns_loc::font_for_language(0, "contrailone"), 3,
                   static_cast<std::uint8_t>(gfx::ETextOffsetSource::BottomCenter),
                   static_cast<std::uint8_t>(gfx::ETextCenterMode::Both), 0.0f, -kStatusRaise, kStatusHeight, 1.0f,
                   1.0f, 1.0f, alpha, {0, 0});
}

}  // namespace game
