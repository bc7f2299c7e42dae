// Bakes the shared-mesh object pool "gen_object_pool.pbin" into <asset dir>/: the multi-buffer "vnf"
// (position, normal, occlusion coordinate) with the meshes "basic_meshes_uv_sphere" (a unit sphere
// of 32 x 16 quads, seen from inside and out alike) and "basic_meshes_plane" (a unit square in the
// xy plane, facing +z). The models go through the game's own OBJ loader and are written with the
// game's pool writer, so the file holds exactly what the game would build from them.
//
//   zuv_object_pool_gen <asset dir>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "game_src/serialization/object_pool_file.h"
#include "gfx_src/mesh_map.h"
#include "gfx_src/obj_loader.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr char const* kMtl = "newmtl white\nNs 10\nKa 1 1 1\nKd 1 1 1\nKs 0 0 0\nd 1\nillum 1\n";

std::string uv_sphere_obj(int segments, int rings) {
    std::ostringstream obj;
    obj << "o basic_meshes_uv_sphere\nusemtl white\n";
    obj << "v 0 0 1\n";  // north pole: vertex 1
    for (int r = 1; r < rings; ++r) {
        double const polar = kPi * r / rings;
        for (int s = 0; s < segments; ++s) {
            double const azimuth = 2.0 * kPi * s / segments;
            obj << "v " << std::sin(polar) * std::cos(azimuth) << ' ' << std::sin(polar) * std::sin(azimuth) << ' '
                << std::cos(polar) << '\n';
        }
    }
    obj << "v 0 0 -1\n";
    int const south = 2 + (rings - 1) * segments;
    auto ring_vertex = [&](int r, int s) { return 2 + (r - 1) * segments + (s % segments); };
    for (int s = 0; s < segments; ++s)
        obj << "f 1 " << ring_vertex(1, s) << ' ' << ring_vertex(1, s + 1) << '\n';
    for (int r = 1; r + 1 < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            obj << "f " << ring_vertex(r, s) << ' ' << ring_vertex(r + 1, s) << ' ' << ring_vertex(r + 1, s + 1) << ' '
                << ring_vertex(r, s + 1) << '\n';
        }
    }
    for (int s = 0; s < segments; ++s)
        obj << "f " << ring_vertex(rings - 1, s) << ' ' << south << ' ' << ring_vertex(rings - 1, s + 1) << '\n';
    return obj.str();
}

std::string plane_obj() {
    return "o basic_meshes_plane\nusemtl white\n"
           "v -0.5 -0.5 0\nv 0.5 -0.5 0\nv 0.5 0.5 0\nv -0.5 0.5 0\n"
           "f 1 2 3 4\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: zuv_object_pool_gen <asset dir>\n";
        return 2;
    }
    try {
        gfx::MeshMap pool;
        gfx::MultiObjVBO& vnf = pool.GetOrInsert("vnf");
        vnf.AddMesh("basic_meshes_plane", gfx::LoadObjFromText("basic_meshes_plane.obj", plane_obj(), kMtl, 1, 1.0f));
        vnf.AddMesh("basic_meshes_uv_sphere",
                    gfx::LoadObjFromText("basic_meshes_uv_sphere.obj", uv_sphere_obj(32, 16), kMtl, 0, 0.0f));
        std::vector<unsigned char> const bytes = game::ns_serialization::WriteObjectPool(pool);
        std::filesystem::path const path =
            std::filesystem::path(argv[1]) / std::string(game::ns_serialization::kObjectPoolFileName);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            throw std::runtime_error("cannot write " + path.string());
    } catch (std::exception const& e) {
        std::cerr << "zuv_object_pool_gen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
