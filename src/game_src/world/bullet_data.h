#pragma once
// The payload of a bullet body in the entity index: who fired it (a bullet sent back gets its
// sender appended), where it flew, and whether riders ignore it.

#include <cstdint>

#include <boost/container/small_vector.hpp>

#include "game_src/scene/entity_tree.h"
#include "math_src/vec.h"

namespace game::ns_entitydata {

struct Bullet : entity_data_base_t {
    boost::container::small_vector<std::uint32_t, 2> shooters_;      // participant ids, the newest last
    boost::container::small_vector<math::Vec3<float>, 8> trail_;      // m, the newest point last
    bool ignored_ = false;
};

}  // namespace game::ns_entitydata
