#pragma once
// Two line groups of the material pass. The lift cables (step 8): every lift's visible cable parts,
// drawn as flat ribbons out of the scene's shared cable buffer in one configured colour, pulled a
// little towards the camera so they win against the poles' sheaves, and traced once more as one-pixel
// lines so a cable seen edge-on or from afar never breaks into dots. The character lines (step 12):
// the character renderer's coloured segments, drawn with the line program in chunks of its
// uniform arrays. GL thread only.

#include <cstdint>
#include <utility>
#include <vector>

namespace game {

struct MaterialPassInput;

void DrawLiftCablesGroup(MaterialPassInput const& input);
void DrawCharacterLinesGroup(MaterialPassInput const& input);

// The draws of the character lines: (first point, point count) chunks of at most `chunk` points
// over `points` points; none for a chunk size of 0. Pure.
std::vector<std::pair<std::size_t, std::size_t>> LineChunks(std::size_t points, std::size_t chunk);

}  // namespace game
