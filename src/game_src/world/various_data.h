#pragma once
// The payloads of the collectables and the various items in the entity index. The various renderer
// builds them when a scene loads; the world update moves and takes the collectables
// (ski_pass_pickup.cpp, inventory_item_pickup.cpp), and the renderer draws what they hold.
//
//   Various_Star0          Various_Star0_Data       (a ski pass)
//   Various_InventoryItem  InventoryItem_Data       (a gift balloon handing out the next item)
//   Various_StarGroup0     Various_StarGroupData    (one star of a star group)
//   Various_Fog0           Various_Fog0_Data        (a low cloud and its shadow on the snow)

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "game_src/scene/entity_tree.h"
#include "math_src/mat4.h"
#include "math_src/vec.h"

namespace game::ns_entitydata {

// A ski pass. Once taken it flies to the player from where it lay; `collect_time` (session seconds)
// is set at the pick-up, and the renderer fades the pass out from then.
struct Various_Star0_Data : entity_data_base_t {
    std::string name;   // the key under which the mountain's achievements record the pass
    std::string label;  // carried by the pick-up event
    math::Vec3<float> position;
    std::optional<float> collect_time;
};

struct InventoryItem_Data : entity_data_base_t {
    math::Vec3<float> position;
    float collect_time = 0.0f;  // 0 when hidden because nothing is left to give
    bool collected = false;
};

struct Various_StarGroupData : entity_data_base_t {
    math::Vec4<float> star;  // x, y, z and the ring radius
    math::Vec3<float> direction;
    std::uint64_t group_index = 0;  // in the scene info's star-group list
    std::uint64_t star_index = 0;   // in its group
    bool runtime_flag = false;
    std::array<std::uint8_t, 16> runtime_state{};
};

struct Various_Fog0_Data : entity_data_base_t {
    struct Instance {
        math::Vec3<float> position;
        math::Mat4 model = math::mat4_identity();
    };
    Instance cloud;
    Instance shadow;
    float brightness = 1.0f;
};

}  // namespace game::ns_entitydata
