#pragma once
// One model file as an item renderer reads it: the key under which its parse is made ahead
// (model_prefetch.h) and taken by the renderer's loading step.

#include <cstdint>
#include <string>

namespace game {

enum class EModelFormat : std::uint8_t {
    Obj,          // gfx::LoadObjNew with the file's mode and flatness
    ThreeFrames,  // a three-frame animation (gfx::ObjVBO::LoadObj3FrameAnimation)
    Character,    // a player character's outfit (LoadCharacterModelMesh)
};

// One model file as a renderer reads it.
struct model_file_t {
    std::string file;  // the asset's file name, "<name>.obj"
    EModelFormat format = EModelFormat::Obj;
    int mode = 0;            // Obj: 0 crease occlusion coordinates, 1 planar
    float flatness = 0.95f;  // Obj: 0 smooth to 1 flat shading
    bool operator==(model_file_t const&) const = default;
};

}  // namespace game
