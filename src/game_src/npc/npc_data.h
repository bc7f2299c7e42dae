#pragma once
// The run-time record of one non-player character (kids, skiers, animals, groomers, the scooter):
// the entity data of every entity of base type NPC, created with the entity from the scene's items
// and owned by the entity from then on. The character step (npc_behaviour.h) reads and writes it on
// the game update thread only.
//
//   std::vector<game::pending_entity_t> pending = game::MakeNPCEntities(items, terrain);
//   tree.InsertEntities(pending);

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "game_src/npc/npc_body_model.h"
#include "game_src/scene/entity_tree.h"
#include "game_src/world/track_sampler.h"
#include "math_src/vec.h"

namespace game {

struct GameItem;
struct SceneProxy;

// A unit direction (xyz) with a signed length (w): here a velocity, w in m/s.
using dir_len_t = math::Vec4<float>;
// The points a character walks, world metres; 32 held in place.
using npc_path_t = boost::container::small_vector<math::Vec3<float>, 32>;

// What a character is doing. State numbers, 0 = none decided yet:
//   1 make way, 2 detour, 3 knocked over, 4 flee, 5 follow, 6 follow track, 7 zigzag downhill,
//   8 hunt, 9 drift, 10 groom, 11 idle, 12 tumble, 13 wander.
// Another character's record is read through the same type; an entity that is no character reads
// as state 0 without a target.
struct NPCState {
    std::uint32_t state_ = 0;        // 0..13
    float start_time_ = 0.0f;        // session seconds when the state was entered
    std::uint32_t cursor_ = 0;       // the path point aimed at ...
    bool cursor_valid_ = false;      // ... once path following has started
    std::optional<std::uint32_t> target_entity_;
    dir_len_t entry_motion_{0.0f, 1.0f, 0.0f, 0.0f};    // the motion when the state was entered
    dir_len_t imposed_motion_{0.0f, 1.0f, 0.0f, 0.0f};  // the push of a hit (tumble)
    npc_path_t path_;
};

namespace ns_entitydata {

struct NPCData : entity_data_base_t {
    math::Vec3<float> position_;  // world metres, on the terrain
    // Facing: a length (1), the heading (radians about the vertical, 0 along +x) and the polar
    // angle (radians from the vertical; pi/2 when level).
    float facing_length_ = 1.0f;
    float heading_ = 0.0f;
    float polar_ = 1.5707964f;
    dir_len_t motion_{0.0f, 1.0f, 0.0f, 0.0f};  // the velocity of the last frame

    math::Vec3<float> target_;     // the point aimed at
    float target_speed_ = 0.0f;    // m/s, used while own_speed_ is set
    bool own_speed_ = false;       // clear: the kind's cruise speed
    math::Vec3<float> leg_start_;  // where the current path leg started

    NPCState state_;

    // Eased between frames by the motion step.
    math::Vec4<float> up_{0.0f, 0.0f, 1.0f, 0.0f};
    math::Vec4<float> forward_{0.0f, 1.0f, 0.0f, 0.0f};
    float lean_ = 0.0f;

    TrackSampler trail_;  // spaces the ski and foot marks

    // Ids found by the last neighbour scan: moving entities, then still ones.
    std::vector<std::uint32_t> moving_neighbours_;
    std::vector<std::uint32_t> still_neighbours_;

    // The figure's own shape, at the size it is drawn; empty: a box of the kind's size.
    std::optional<npc_body_model_t> body_model_;

    float distance_travelled_ = 0.0f;  // metres, all frames
    std::uint32_t call_counter_ = 0;   // incremented on every call
    float active_ = 1.0f;              // 1 while the character takes part, 0 while switched off
    std::uint8_t challenge_only_ = 0;  // takes part only while a challenge runs
    float knocked_time_ = 0.0f;        // session seconds of the slap
    std::uint8_t knocked_ = 0;         // set once by a slap, never cleared

    // Drawing: the figure's colour (npc_looks.h) and its name label's text key, empty for none.
    math::Vec3<float> tint_{1.0f, 1.0f, 1.0f};
    std::string label_key_;
};

}  // namespace ns_entitydata

// Width (x), length (y, the way the body faces) and height of a kind's body, metres, standing on
// the origin; until the models give the shapes.
math::Vec3<float> NPCBodySize(EGameItemSub sub);

// The character's record, or null when the entity has none (not a character).
ns_entitydata::NPCData* GetNPCData(Entity& entity);
ns_entitydata::NPCData const* GetNPCData(Entity const& entity);
// The state record of any entity: a character's own, else state 0 without a target.
NPCState const& ReadNPCState(Entity const& entity);

// The starting record of a placed character: on the terrain at the placed position, facing its
// rotation plus a quarter turn (the models look along +y), moving forward at 3 km/h, aiming 2 m
// ahead, the call counter started at a value in 0..30 drawn from the random cursor so that the
// characters' decision calls are spread over the frames.
ns_entitydata::NPCData MakeNPCData(GameItem const& item, SceneProxy const& terrain, std::uint64_t& random_cursor);

// One pending entity per placed character (items of base type NPC whose sub-type name does not
// contain "Control"), in item order, with its record and a box around its model's size on the
// terrain. The entities get their collision shape on their first update.
std::vector<pending_entity_t> MakeNPCEntities(std::span<GameItem const> items, SceneProxy const& terrain,
                                              std::uint64_t& random_cursor);

}  // namespace game
