/*
 * Turns placed scene items into pending character entities and gives the rest of the character
 * code its way into their records. MakeNPCEntities filters the items, has MakeNPCData fill a
 * record for each one kept, and sizes the entity's box with NPCBodySize. The random cursor is the
 * caller's and moves on once per record, so item order and the filters decide which call counter
 * each character starts with.
 */
#include "game_src/npc/npc_data.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game_src/npc/npc_looks.h"
#include "game_src/npc/npc_paths.h"
#include "game_src/session/random_sequences.h"
#include "game_src/scene/game_item.h"
#include "game_src/scene/scene_proxy.h"
#include "util_src/string_util.h"

namespace game {
namespace {

using S = EGameItemSub;

}  // namespace

// The motion step also builds its fallback collision shape from these sizes, so a change here
// affects collisions as well as the initial box.
math::Vec3<float> NPCBodySize(EGameItemSub sub) {
    switch (sub) {
    case S::NPC_AnimatedBear0:
    case S::NPC_AnimatedMoose0:
    case S::NPC_StandingMoose0:
    case S::NPC_StandingMoose1:
        return {1.2f, 2.2f, 1.8f};
    case S::NPC_AnimatedDeer0:
    case S::NPC_AnimatedDeer1:
        return {0.6f, 1.6f, 1.5f};
    case S::NPC_AnimatedWolf0:
    case S::NPC_AnimatedFox0:
        return {0.5f, 1.2f, 0.8f};
    case S::NPC_Kid:
        return {0.6f, 0.6f, 1.2f};
    case S::NPC_Sledge0:
        return {0.8f, 1.5f, 1.0f};
    case S::NPC_SnowGroomer0:
    case S::NPC_SnowGroomer1:
        return {4.0f, 6.0f, 3.0f};
    case S::NPC_SnowScooter0:
        return {1.2f, 2.5f, 1.3f};
    // A kind without a case of its own gets this upright box without any error.
    default:
        return {0.8f, 0.8f, 1.8f};
    }
}

ns_entitydata::NPCData* GetNPCData(Entity& entity) {
    // The cast gives null both for an entity without data and for data of another type.
    return dynamic_cast<ns_entitydata::NPCData*>(entity.data_.get());
}

ns_entitydata::NPCData const* GetNPCData(Entity const& entity) {
    return dynamic_cast<ns_entitydata::NPCData const*>(entity.data_.get());
}

NPCState const& ReadNPCState(Entity const& entity) {
    // One shared constant record, so the returned reference stays valid when the entity has no
    // record.
    static NPCState const none;
    ns_entitydata::NPCData const* data = GetNPCData(entity);
    return data ? data->state_ : none;
}

ns_entitydata::NPCData MakeNPCData(GameItem const& item, SceneProxy const& terrain, std::uint64_t& random_cursor) {
    ns_entitydata::NPCData d;
    math::Vec3<float> const placed = item.placed();
    d.position_ = {placed.x, placed.y, TerrainHeight(terrain, placed.x, placed.y)};
    // With rot_z_ 0 the heading is pi/2, so forward is (0, 1) and the target lies 2 m along +y.
    // The sum is not wrapped to one turn.
    d.heading_ = item.rot_z_ + std::numbers::pi_v<float> / 2.0f;
    math::Vec3<float> const forward{std::cos(d.heading_), std::sin(d.heading_), 0.0f};
    d.motion_ = {forward.x, forward.y, 0.0f, 0.8333334f};
    d.target_ = d.position_ + forward * 2.0f;
    d.leg_start_ = d.position_;
    d.forward_ = {forward.x, forward.y, 0.0f, 0.0f};
    d.challenge_only_ = item.flag_ ? 1 : 0;
    d.tint_ = NPCTint(item.subtype_, item.pos_.x, item.pos_.y);
    d.label_key_ = util::trim_whitespace(item.text_);
    // Advanced before use: a cursor of 0 gives c = 1, which hashes to 0x3ffe7ffd and starts the
    // counter at 26. The unsigned products wrap.
    std::uint32_t const c = static_cast<std::uint32_t>(++random_cursor);
    d.call_counter_ = (c ^ (c * 0x7fffu) ^ (c * 0x3ffe0003u)) % 31u;
    return d;
}

std::vector<pending_entity_t> MakeNPCEntities(std::span<GameItem const> items, SceneProxy const& terrain,
                                              std::uint64_t& random_cursor) {
    std::vector<pending_entity_t> pending;
    for (GameItem const& item : items) {
        // Skipped items draw nothing from the cursor.
        if (GetBaseTypeOfEntityType(item.subtype_) != EGameItemBaseType::NPC)
            continue;
        if (GetEntityTypeNames()[to_index(item.subtype_)].find("Control") != std::string::npos)
            continue;
        auto data = std::make_unique<ns_entitydata::NPCData>(MakeNPCData(item, terrain, random_cursor));
        // Square in plan, so that the box holds the body whichever way it faces.
        math::Vec3<float> size = NPCBodySize(item.subtype_);
        size.x = size.y = std::max(size.x, size.y);
        // The position is at the feet, so the centre goes up by half the height: 0.6 m for a kid.
        // This must be read before the record is moved into the entity.
        math::Vec3<float> const centre = data->position_ + math::Vec3<float>{0.0f, 0.0f, size.z / 2.0f};
        pending_entity_t entity;
        entity.subtype_ = item.subtype_;
        entity.box_ = math::box_from_centre_size(centre, size);
        entity.data_ = std::move(data);
        pending.push_back(std::move(entity));
    }
    return pending;
}

}  // namespace game
