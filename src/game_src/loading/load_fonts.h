#pragma once
// The loading steps of the six bitmap fonts.

namespace aawait {
class asyncawait;
}

namespace game::ns_loaders {

// Appends two steps to the loading queue:
//   "Load font char info" (own thread): one task per font, in gfx::kFontLoadOrder, each on a thread
//     of its own, parsing "<font>_rgba.txt" and decoding "<font>_rgba.png" to its one 8-bit
//     channel; the step waits for all of them.
//   "Load font textures" (main thread): in the same order, uploads each atlas and registers font and
//     texture with gfx::Fonts. A failed task's exception is rethrown when that font's turn comes;
//     the fonts before it stay registered.
void LoadFonts(aawait::asyncawait& queue);

// Starts the fonts' tasks ahead of the loading sequence (at process start); the next LoadFonts takes
// them instead of starting its own. Any thread.
void LoadFontsAhead();
// Waits for tasks started ahead that no LoadFonts took, and drops them (before the program ends).
void DropFontsAhead();

}  // namespace game::ns_loaders
