#pragma once
// A scene part file's bytes as the stream the part loaders hand their readers (streamholder_t
// refuses empty bytes, as the asset read refuses an empty file, so empty inputs are skipped).

#include <memory>
#include <vector>

#include "game_src/serialization/stream_holder.h"

namespace zuv_fuzz {

template <class Read>
void read_scene_part(std::uint8_t const* data, std::size_t size, Read&& read) {
    if (size == 0) return;
    game::ns_serialization::streamholder_t holder(std::vector<unsigned char>(data, data + size));
    read(holder.get_stream_mutable());
}

}  // namespace zuv_fuzz
