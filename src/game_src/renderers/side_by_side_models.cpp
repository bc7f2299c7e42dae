#include "game_src/renderers/side_by_side_models.h"

#include <optional>

#include "gfx_src/multi_obj_vbo.h"
#include "gfx_src/obj_loader.h"
#include "gfx_src/obj_vbo.h"
#include "kestel_src/assets.h"
#include "util_src/parallel.h"

namespace game {

std::vector<gfx::SubObjVBO const*> LoadModelsSideBySide(
    gfx::MultiObjVBO& vnf, std::span<std::string const* const> names,
    std::function<model_reading_t(std::string const& name)> const& reading) {
    struct model_t {
        std::string const* name = nullptr;
        std::optional<gfx::ObjVBO> read;  // read when the buffer lacked it and the file is there
    };
    std::vector<model_t> models;
    models.reserve(names.size());
    for (std::string const* name : names)
        models.push_back({.name = name, .read = {}});
    util::par_foreach(models.begin(), models.end(), [&vnf, &reading](model_t& m) {
        std::string const file = *m.name + ".obj";
        if (vnf.Find(*m.name) != nullptr || !kestel::assets::can_find_vpath(file))
            return;
        model_reading_t const how = reading(*m.name);
        m.read = gfx::LoadObjNew(file, how.mode, how.flatness);
    });
    std::vector<gfx::SubObjVBO const*> meshes;
    meshes.reserve(models.size());
    for (model_t& m : models) {
        gfx::SubObjVBO const* mesh = vnf.Find(*m.name);
        if (mesh == nullptr && m.read)
            mesh = &vnf.AddMesh(*m.name, std::move(*m.read));
        meshes.push_back(mesh);
    }
    return meshes;
}

}  // namespace game
