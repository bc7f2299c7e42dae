#pragma once
// The texts gameplay code puts on the screen during play: short animated texts (notices, records),
// the one big message, texts at a place in the world and the new-best text of a mountain. Each is
// a simple renderer with an animated text (`SimpleRenderer::text_`) added to the session's timed
// list at the session time; it removes itself when its duration has passed.
//
//   game::ns_game_texts::AddAnimatedText(info, mutator, U"Out of bounds", 2500);
//
// Worker thread, inside the game update.

#include <string>
#include <string_view>

#include "math_src/vec.h"

namespace game {

struct SessionInfo;
struct SessionMutator;

namespace ns_game_texts {

// The text shown for a dictionary key. The dictionary has not joined the globals yet, so every key
// reads as itself, as the dictionary shows a key it lacks.
std::u32string Translate(std::string_view key);

// Centred on the screen for `duration_ms`, starting `delay_ms` after now; font "lobster".
void AddAnimatedText(SessionInfo const& info, SessionMutator& mutator, std::u32string text, int duration_ms,
                     int line = 0, int delay_ms = 0, math::Vec3<float> colour = {1.0f, 1.0f, 1.0f},
                     float size_step = 1.0f);
// Replaces the big message on screen, if any (at most one is shown).
void AddBigMessage(SessionInfo const& info, SessionMutator& mutator, std::u32string text, int duration_ms,
                   float size_step = 1.0f);
// At a world position (metres) for `duration_ms`.
void AddWorldText(SessionInfo const& info, SessionMutator& mutator, std::u32string text, int duration_ms,
                  math::Vec3<float> position);
// A new best on this mountain, for 3 s, gone as soon as the player stops roaming freely.
void AddNewSceneMaxText(SessionInfo const& info, SessionMutator& mutator, std::u32string text);

}  // namespace ns_game_texts
}  // namespace game
