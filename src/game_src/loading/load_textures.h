#pragma once
// The loading steps of the game's textures.

#include <optional>
#include <span>
#include <string_view>

namespace aawait {
class asyncawait;
}
namespace gfx {
class TexturePool;
}

namespace game {
struct texture_pixels_t;
}

namespace game::ns_loaders {

// The first names of the interface textures the loading sequence loads, in load order.
std::span<std::string_view const> GameTextureNames();

// Appends one main-thread step per game texture, in list order, each named "Load Game Texture "
// followed by the texture's first name; a step loads its texture into `pool` unless the pool holds
// the name already. The textures are decoded to plain bytes on threads of their own from this call
// on (texture_prefetch.h); a step uploads its texture's bytes, and a failed decode fails its step.
void LoadTextures(aawait::asyncawait& queue, gfx::TexturePool& pool);

// Starts decoding the game textures ahead of the loading sequence (at process start); the next
// LoadTextures takes the decodes instead of starting its own. Any thread.
void LoadTexturesAhead();
// The pixels of a game texture decoded ahead that no step has taken yet (the loading screen's own
// textures, needed before their steps); none otherwise. Rethrows the decode's failure.
std::optional<texture_pixels_t> TakeTextureDecodedAhead(std::string_view first_name);
// Stops and drops a decoding started ahead that no LoadTextures took (before the program ends).
void DropTexturesAhead();

}  // namespace game::ns_loaders
