/*
 * Parses absent models in parallel, then fills the shared buffer serially. Each worker writes to
 * its own slot and only looks things up in `vnf`; AddMesh waits for the loop that follows.
 * SideBySideModelFiles builds its descriptions through the same FileOf, so a file listed for
 * parsing ahead carries the same mode and flatness as the later request.
 */
#include "game_src/renderers/side_by_side_models.h"

#include <optional>

#include "game_src/renderers/model_prefetch.h"
#include "gfx_src/multi_obj_vbo.h"
#include "gfx_src/obj_vbo.h"
#include "kestel_src/assets.h"
#include "util_src/parallel.h"

namespace game {
namespace {

model_file_t FileOf(std::string const& name, model_reading_for_t const& reading) {
    model_reading_t const how = reading(name);
    return {.file = name + ".obj", .format = EModelFormat::Obj, .mode = how.mode, .flatness = how.flatness};
}

}  // namespace

std::vector<gfx::SubObjVBO const*> LoadModelsSideBySide(gfx::MultiObjVBO& vnf,
                                                        std::span<std::string const* const> names,
                                                        model_reading_for_t const& reading,
                                                        ModelPrefetch* ahead) {
    struct model_t {
        std::string const* name = nullptr;
        std::optional<gfx::ObjVBO> read;  // read when the buffer lacked it and the file is there
    };
    std::vector<model_t> models;
    models.reserve(names.size());
    for (std::string const* name : names)
        models.push_back({.name = name, .read = {}});
    // Models parsed ahead are only waited for, which needs no threads of its own.
    std::optional<util::par_inline_scope> serial;
    if (ahead != nullptr)
        serial.emplace();
    util::par_foreach(models.begin(), models.end(), [&vnf, &reading, ahead](model_t& m) {
        if (vnf.Find(*m.name) != nullptr || !kestel::assets::can_find_vpath(*m.name + ".obj"))
            return;
        m.read = ReadModelFile(ahead, FileOf(*m.name, reading));
    });
    std::vector<gfx::SubObjVBO const*> meshes;
    meshes.reserve(models.size());
    for (model_t& m : models) {
        // Looks again because a name may be listed twice: both slots may have parsed the file, but
        // the second finds the mesh the first one added and its copy is dropped.
        gfx::SubObjVBO const* mesh = vnf.Find(*m.name);
        if (mesh == nullptr && m.read)
            mesh = &vnf.AddMesh(*m.name, std::move(*m.read));
        // Null is pushed too, so result i belongs to name i.
        meshes.push_back(mesh);
    }
    return meshes;
}

// Takes no buffer, so models already loaded are listed as well, and a repeated name gives a
// repeated file.
std::vector<model_file_t> SideBySideModelFiles(std::span<std::string const* const> names,
                                               model_reading_for_t const& reading) {
    std::vector<model_file_t> files;
    for (std::string const* name : names)
        if (kestel::assets::can_find_vpath(*name + ".obj"))
            files.push_back(FileOf(*name, reading));
    return files;
}

}  // namespace game
