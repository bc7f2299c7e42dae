/*
 * Loads the rider outfits and the direction arrow, and each frame turns riders into drawable
 * instances. LoadModels puts the meshes into the shared buffer and builds one piece table per
 * outfit; FillRenderData then fills the solid list with the local rider or the replayed run, and
 * the translucent list with room riders or a ghost, and adds the arrow as a material instance.
 * Every rider, remote ones and ghosts included, is built from the table of the locally chosen
 * outfit. Loading has to come first: without stored outfit indices the lists are cleared and
 * nothing is added.
 */
#include "game_src/renderers/character_renderer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "game_src/renderers/detail/game_item_renderer_impl.h"
#include "game_src/renderers/model_prefetch.h"
#include "game_src/character/character_models.h"
#include "game_src/events/event_history.h"
#include "game_src/session/game_data.h"
#include "game_src/ghost/ghost_recorder.h"
#include "game_src/multiplayer/multiplayer_session.h"
#include "game_src/player/player_state.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/session/session_info.h"
#include "game_src/session/session_state.h"
#include "game_src/update_context.h"
#include "gfx_src/mesh_map.h"
#include "gfx_src/obj_loader.h"
#include "math_src/camera.h"
#include "math_src/direction.h"
#include "math_src/model_matrix.h"
#include "math_src/remap.h"
#include "util_src/log.h"
#include "util_src/parallel.h"

namespace game {
namespace {

using V3 = math::Vec3<float>;
using ns_framedata::CharacterRenderData;

constexpr char const* kArrowMesh = "character_dirarrow.obj";
// The local rider floats this far above its pose, so the skis never sink into the snow they touch.
constexpr float kRiderLift = 0.04f;
constexpr float kArrowDistance = 9.0f;    // metres ahead of the rider's centre
constexpr float kArrowClearance = 1.0f;   // metres above the ground at least
constexpr float kWhitening = 0.02f;       // riders' colours a touch lighter than their outfit
constexpr float kRoomTintBlend = 0.4f;
constexpr float kHitFlashWindow = 3.0f;   // seconds a hit is looked back for


// The tint's fourth component becomes the blend strength towards its colour; it is not an opacity.
character_render_style_t TintedStyle(std::vector<CharacterPartInstance>* instances, math::Vec4<float> tint) {
    return {.instances = instances,
            .whitening = kWhitening,
            .target = {tint.x, tint.y, tint.z},
            .blend = tint.w};
}

// Every remote rider shown so far (its newest world-space pose), translucent, in its colour and with
// its hue turned by its id.
void AddRoomRiders(SessionInfo const& info, MultiplayerSession const& room, CharacterPieceTable const& table,
                   CharacterRenderData& data) {
    // This alpha covers the whole translucent list, not a single rider. FillRenderData adds either
    // room riders or a ghost in a frame, so the two do not compete for it.
    data.translucent_alpha = 1.0f;
    data.translucent_flag = 1;
    for (ParticipantFrame const& f : room.frames_) {
        if (f.snapshots.empty())
            continue;
        character_render_style_t style = TintedStyle(&data.translucent_instances, ParticipantTint(info, f.uid));
        // Ids that differ by a multiple of 1000 share a hue: id 1250 gives 250 / 1000, a quarter
        // turn.
        style.hue_shift = static_cast<float>(f.uid % 1000u) / 1000.0f;
        BuildCharacterRenderParts(f.snapshots.back().parts, table, info.camera_, style);
    }
}

// The chosen ghost of the running challenge, at its place in the run, fading near the rider and
// after the run's end.
void AddGhost(SessionInfo const& info, PlayerState const& player, CharacterPieceTable const& table,
              CharacterRenderData& data) {
    EventHistory const& h = info.event_history_;
    // A missing preference counts as 2 and larger values are cut to 2. Zero switches the ghost
    // off; the other values choose the list that is searched for a track.
    std::uint32_t const mode = std::min(info.context_.preferences_.GetUInt("ghost_mode", 2), 2u);
    ns_events::challenge_started_t const* challenge = h.ActiveChallengePayload();
    if (mode == 0 || challenge == nullptr)
        return;
    character_parts_track_t const* track =
        FindGhostTrack(info.session_state_, static_cast<std::uint8_t>(mode), challenge->challenge);
    if (track == nullptr)
        return;
    // The result of Newest is used without a check, relying on the active challenge found above to
    // have a start event in the history.
    float const t = h.PlayTimeBetween(h.Newest(EEvent::ChallengeStarted)->time, info.time_);
    CharacterParts const parts = SampleCharacterPartsTrack(*track, t);
    if (parts.empty())
        return;
    // Measured to the middle of the first part, which is why an empty pose has to return before
    // this line.
    float const d = math::length(GetPlayerCenterPosition(player) - (parts[0].from + parts[0].to) * 0.5f);
    data.translucent_flag = 0;
    // During the run the time past the track's end is negative, so GhostFade gives 1 and the
    // distance alone decides the alpha.
    data.translucent_alpha = GhostAlpha(d, GhostFade(t - track->times.back()));
    BuildCharacterRenderParts(parts, table, info.camera_, {.instances = &data.translucent_instances});
}

// The run chosen in the map panel, at the replay viewer's time, drawn solid with its outline.
void AddReplayRider(SessionInfo const& info, replay_selection_t const& selection, CharacterPieceTable const& table,
                    CharacterRenderData& data) {
    character_parts_track_t const* track =
        FindGhostTrack(info.session_state_, selection.ghost_list, selection.challenge);
    if (track == nullptr)
        return;
    replay_view_t const& replay = info.session_state_.replay_;
    // Keeps the sample time within the replay. Zero is applied last, so a negative length still
    // samples the start.
    float const t = std::max(std::min(replay.time, replay.length), 0.0f);
    CharacterParts const parts = SampleCharacterPartsTrack(*track, t);
    if (parts.empty())
        return;
    data.translucent_flag = 1;
    BuildCharacterRenderParts(parts, table, info.camera_,
                              {.instances = &data.main_instances,
                               .line_points = &data.outline_points,
                               .line_colours = &data.outline_colours,
                               .whitening = kWhitening});
}

// The local rider is not drawn half way through a transition.
bool RiderHiddenByTransition(SessionState const& state) {
    // Both limits are included, so the rider is already hidden at exactly 0.1 and still hidden at
    // 0.9.
    return state.transition_value_ >= 0.1f && state.transition_value_ <= 0.9f;
}

// The result keeps the heading's length rather than being a unit vector, and points the other way
// when riding switch.
V3 PlayerForward(PlayerState const& player) {
    PlayerMotion const& m = player.motion_;
    V3 const f = m.heading_ * m.heading_length_;
    return m.riding_switch_ == 1 ? f * -1.0f : f;
}

}  // namespace

float DirectionArrowAlpha(float speed) {
    // The factor 3.6 turns metres per second into km/h: fully visible up to 10 km/h, half at 15
    // and gone from 20.
    return std::clamp(1.0f - (3.6f * speed - 10.0f) / 10.0f, 0.0f, 1.0f);
}

V3 DirectionArrowForward(V3 forward) {
    // The polar angle is measured from +z and held between 20 and 160 degrees, so the arrow stays
    // at least 20 degrees away from straight up or down. Azimuth and length are kept.
    math::spherical_t const s = math::CartesianToSpherical(forward);
    // A vector without length has no angles to clamp and is returned as it came; the negated test
    // sends NaN the same way.
    if (!(s.radius > 0.0f))
        return forward;
    float const polar = std::clamp(s.polar, 0.34906584f, 2.7925267f);
    return {s.radius * std::sin(polar) * std::cos(s.azimuth), s.radius * std::sin(polar) * std::sin(s.azimuth),
            s.radius * std::cos(polar)};
}

V3 DirectionArrowColour(bool riding_switch) {
    // Mixed 60% towards white, which gives (1, 0.6, 0.6) when riding switch and (0.6, 1, 0.6)
    // otherwise.
    V3 const c = riding_switch ? V3{1.0f, 0.0f, 0.0f} : V3{0.0f, 1.0f, 0.0f};
    return c + (V3{1.0f, 1.0f, 1.0f} - c) * 0.6f;
}

bool DirectionArrowAllowed(SessionInfo const& info, PlayerState const& player) {
    EventHistory const& h = info.event_history_;
    // The telescope counts as in use while its "on" event is newer than all of the listed events
    // that end it.
    if (h.IsNewerThanAll(EEvent::TelescopeOn, {EEvent::TelescopeOff, EEvent::NewScene, EEvent::LiftRideStarted,
                                               EEvent::LiftRideEnded, EEvent::Restart, EEvent::PlayerMoved,
                                               EEvent::WentToBackground}))
        return false;
    if (h.ActiveLiftRidePayload() != nullptr || h.IsMenuOpen() || h.CrashTimeIfActive().has_value() ||
        h.ActiveReplay().has_value() || h.IsAirborne())
        return false;
    if (info.DuelCountdownTime(info.time_).has_value())
        return false;
    return !player.motion_.switch_turn_.has_value();
}

math::Vec4<float> ParticipantTint(SessionInfo const& info, std::uint32_t participant_id) {
    if (info.session_state_.multiplayer_ == nullptr)
        return {};
    V3 const colour = ParticipantColor(participant_id);
    math::Vec4<float> const base{colour.x, colour.y, colour.z, kRoomTintBlend};
    // Keeps the latest matching hit, whatever order the events come in. The three-second look-back
    // is longer than the 1.7 seconds after which the flash has faded, so no visible flash is
    // missed.
    std::optional<float> hit;
    for (GameEvent const& e : info.event_history_.LowerBoundByTime(EEvent::BulletHit, info.time_ - kHitFlashWindow))
        if (auto const* words = e.PayloadIf<EEvent::BulletHit>(); words != nullptr && words->target_client() == participant_id)
            hit = hit ? std::max(*hit, e.time) : e.time;
    if (!hit)
        return base;
    // Full strength for the first half second after a hit, then falling to nothing at 1.7 seconds;
    // after 1.1 seconds the weight is 0.5.
    float const w = math::remap_clamped(info.time_ - *hit, 0.5f, 1.7f, 1.0f, 0.0f);
    math::Vec4<float> const one{1.0f, 1.0f, 1.0f, 1.0f};
    // The blend strength is raised together with the colour: from 0.4 to 0.94 at the peak, and to
    // 0.67 when the weight is 0.5.
    math::Vec4<float> const flash = base + (one - base) * 0.9f;
    return base + (flash - base) * w;
}

// Up to 2 metres away the ghost is at 0.1, from 5 metres on at 0.5, and at 3.5 metres at 0.3. The
// fade is an upper limit, not a factor: with a fade of 0.2 the result at 3.5 metres is 0.2.
float GhostAlpha(float distance, float fade) {
    return std::min(math::remap_clamped(distance, 2.0f, 5.0f, 0.1f, 0.5f), fade);
}

// Stays at 1 until the run has ended, then drops to 0 within a second; 0.25 seconds past the end
// gives 0.75.
float GhostFade(float past_end) { return math::remap_clamped(past_end, 0.0f, 1.0f, 1.0f, 0.0f); }

// Instantiates the template here, where the header with its implementation is included.
template class GameItemRenderer<CharacterRenderData>;

namespace {

// The arrow is read as a plain OBJ model, while outfits take the character format. ModelFiles and
// LoadModels both use this helper, so files announced for reading ahead and files requested later
// carry the same format.
model_file_t CharacterModelFile(std::string const& file) {
    return {.file = file, .format = file == kArrowMesh ? EModelFormat::Obj : EModelFormat::Character};
}

// The arrow's and every outfit's file, each once, in load order.
std::vector<std::string> CharacterModelFileNames() {
    // Must run before the loop below, which reads the outfit list it sets up.
    InitCharacterModelInfos();
    std::vector<std::string> files{kArrowMesh};
    // Several outfits may name the same file. The linear search drops repeats and keeps the order
    // of first appearance.
    for (CharacterModelInfo const& info : cmodelinfos)
        if (std::string file = info.cmodel_name_ + ".obj";
            std::find(files.begin(), files.end(), file) == files.end())
            files.push_back(std::move(file));
    return files;
}

}  // namespace

std::vector<model_file_t> CharacterRenderer::ModelFiles() {
    std::vector<model_file_t> files;
    for (std::string const& file : CharacterModelFileNames())
        files.push_back(CharacterModelFile(file));
    return files;
}

void CharacterRenderer::doLoadGL(GameItemRendererParams_Load& params) {
    LoadModels(params.mesh_caches.GetOrInsert("vnf"), params.models_ahead);
}

void CharacterRenderer::doEdited(GameItemRendererParams_Edited& params) {
    params.entity_tree.AddPointBody(EGameItemSub::Character_PlayerProxy);
}

void CharacterRenderer::LoadModels(gfx::MultiObjVBO& vnf, ModelPrefetch* ahead) {
    // The arrow and the outfits the buffer lacks are taken parsed ahead, or read and parsed here on a
    // few threads, each model whole on one (its own loops inline: for models this small, starting
    // threads for them cost more than they saved). One after the other on the main thread they were
    // most of this loading step. They are added in the order below, so the buffer's layout does not
    // depend on the threads.
    std::vector<std::string> missing;
    // Models already in the buffer are skipped, so a file is not added to it a second time.
    for (std::string& file : CharacterModelFileNames())
        if (vnf.Find(file) == nullptr)
            missing.push_back(std::move(file));
    // Sized in advance so that each parallel task writes to its own slot, at the same position as
    // its file name.
    std::vector<gfx::ObjVBO> parsed(missing.size());
    std::optional<util::par_inline_scope> waiting;  // models parsed ahead are only waited for
    if (ahead != nullptr)
        waiting.emplace();
    util::par_transform(missing.begin(), missing.end(), parsed.begin(), [ahead](std::string const& file) {
        util::par_inline_scope const serial;
        return ReadModelFile(ahead, CharacterModelFile(file));
    });
    for (std::size_t i = 0; i < missing.size(); ++i)
        vnf.AddMesh(missing[i], std::move(parsed[i]));

    // Looked up after the last AddMesh of this method. The renderer keeps the bare pointer, so the
    // mesh must stay in place for as long as the arrow is drawn.
    arrow_ = &vnf.Get(kArrowMesh);
    for (CharacterModelInfo const& info : cmodelinfos) {
        gfx::SubObjVBO const& mesh = vnf.Get(info.cmodel_name_ + ".obj");
        // Tables are stored by outfit index rather than by file, so outfits that share a file each
        // get their own entry.
        store_.piece_tables[info.cmodel_idx_] = BuildCharacterPieceTable(mesh.parts, info.cmodel_name_);
        // A non-empty index list is also what FillRenderData takes as the sign that loading has
        // happened.
        store_.indices.push_back(info.cmodel_idx_);
    }
}

void CharacterRenderer::CreateRenderData(GameItemRendererParams_CreateRenderData& params,
                                         CharacterRenderData& data) {
    FillRenderData(params.sessioninfo, data, params.material_batches);
}

void CharacterRenderer::FillRenderData(SessionInfo const& info, CharacterRenderData& data,
                                       material_batches_t& batches) const {
    // Cleared before the early return below, so the previous frame's riders do not linger when
    // nothing is loaded.
    data.main_instances.clear();
    data.translucent_instances.clear();
    data.outline_points.clear();
    data.outline_colours.clear();
    if (store_.indices.empty())
        return;  // not loaded
    PlayerState const& player = info.players_[0];
    std::uint8_t const model = info.context_.preferences_.GetCharacterModelIdx(store_.indices);
    // The outfit is chosen from the loaded indices; at() throws if the index returned has no
    // table.
    CharacterPieceTable const& table = store_.piece_tables.at(model);

    std::optional<replay_selection_t> const replay = info.event_history_.ActiveReplay();
    // While a replay is active the solid list is left to AddReplayRider, so the local rider and
    // the replayed run are not both drawn in it.
    if (!replay && !RiderHiddenByTransition(info.session_state_)) {
        CharacterParts parts;
        PlaceCharacterParts(parts, player, kRiderLift);
        character_render_style_t style = TintedStyle(&data.main_instances, ParticipantTint(info, info.game_data_.local_id_));
        style.line_points = &data.outline_points;
        style.line_colours = &data.outline_colours;
        BuildCharacterRenderParts(parts, table, info.camera_, style);
    }
    MultiplayerSession const* room = info.session_state_.multiplayer_.get();
    // A room that has no participant frames yet adds nothing, and the ghost stays out as well: it
    // appears only outside a room.
    if (room != nullptr && !room->frames_.empty())
        AddRoomRiders(info, *room, table, data);
    else if (room == nullptr)
        AddGhost(info, player, table, data);
    if (replay)
        AddReplayRider(info, *replay, table, data);

    float const alpha = DirectionArrowAlpha(player.motion_.speed_);
    // An arrow this faint, from about 19.9 km/h on, is dropped before any of its placement is
    // worked out.
    if (arrow_ == nullptr || alpha <= 0.01f || !DirectionArrowAllowed(info, player))
        return;
    V3 const forward = DirectionArrowForward(PlayerForward(player));
    V3 position = GetPlayerCenterPosition(player) + forward * kArrowDistance;
    // Raises the arrow when the ground ahead is higher: with ground at 12 metres, its height is at
    // least 13. Without an editor scene the height is left as it is.
    if (info.scene_proxy_.editor_scene_ != nullptr)
        position.z = std::max(position.z, info.scene_proxy_.GetGroundPoint({position.x, position.y}).z + kArrowClearance);
    // The axis runs from one up vector below the rider's position to the position itself, which is
    // the up direction; +z replaces it when that line has no length.
    V3 const body_axis = math::direction_or_default(math::Line3<float>{player.motion_.position_ - player.motion_.up_,
                                                                       player.motion_.position_},
                                                    {0.0f, 0.0f, 1.0f});
    math::Mat4 matrix = math::make_frame(forward, body_axis);
    // Translation sits in elements 3, 7 and 11, the same row-by-row layout as in
    // CharacterPieceMatrix.
    matrix.m[3] = position.x;
    matrix.m[7] = position.y;
    matrix.m[11] = position.z;
    math::ModelMatrices block;
    math::make_model_matrices(block, matrix);
    V3 const colour = DirectionArrowColour(player.motion_.riding_switch_ == 1);
    // Late group: drawn with blending, so the arrow fades as the rider speeds up.
    MaterialBatchKey const key{.first_group = 0,
                               .opaque = 1,
                               .mesh = arrow_,
                               .fixed_param = 1,
                               .material = EnvMaterial{.color_ = {colour.x, colour.y, colour.z, 1.0f},
                                                       .alpha_ = alpha,
                                                       .emission_ = 0.3f,
                                                       .sunSpecular_ = 0.2f,
                                                       .sunShine_ = 8.0f}};
    // The key's opaque value of 1 keeps the arrow out of DrawGlassGroup, which takes batches with
    // 0. Colour and alpha travel in the key's material, while the instance itself carries just its
    // matrices.
    AddMaterialInstance(batches, key, block);
}

}  // namespace game
