// Draws OBJ models into one PNG contact sheet, to look at the baked models without the game: each
// model in its own cell, seen from the front left and a little above, lit from the upper left, in its
// materials' colours (grey where it has none). A three-frame model gets one cell per key frame.
//
//   zuv_model_preview <out.png> <columns> <cell pixels> <model.obj>...
//
// The drawing is a plain z-buffered triangle fill; it reads the OBJ subset the baker writes (o, usemtl,
// v, f with position indices) and the MTL files' Kd lines.

#include <lodepng.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct v3 {
    double x = 0, y = 0, z = 0;
};
v3 operator-(v3 a, v3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
v3 cross(v3 a, v3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(v3 a, v3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

struct tri_t {
    std::array<v3, 3> p;
    v3 colour;
};

// One drawing: the triangles of a model, or of one key frame of it.
struct drawing_t {
    std::string title;
    std::vector<tri_t> tris;
};

[[noreturn]] void fail(std::string const& message) {
    std::fprintf(stderr, "zuv_model_preview: %s\n", message.c_str());
    std::exit(1);
}

std::map<std::string, v3> read_mtl(std::filesystem::path const& path) {
    std::map<std::string, v3> out;
    std::ifstream in(path);
    std::string line, current;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string key;
        s >> key;
        if (key == "newmtl")
            s >> current;
        else if (key == "Kd") {
            v3 c;
            s >> c.x >> c.y >> c.z;
            out[current] = c;
        }
    }
    return out;
}

std::vector<drawing_t> read_obj(std::filesystem::path const& path) {
    std::ifstream in(path);
    if (!in)
        fail(path.string() + ": cannot read");
    std::map<std::string, v3> materials;
    std::vector<v3> v;
    std::vector<drawing_t> out;
    v3 colour{0.6, 0.6, 0.6};
    bool frames = false;
    std::string line;
    out.push_back({path.stem().string(), {}});
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string key;
        s >> key;
        if (key == "mtllib") {
            std::string name;
            s >> name;
            materials = read_mtl(path.parent_path() / name);
        } else if (key == "o" || key == "g") {
            std::string name;
            s >> name;
            if (name.rfind("frame", 0) == 0) {
                if (frames)
                    out.push_back({});
                frames = true;
                out.back().title = path.stem().string() + " " + name;
            }
        } else if (key == "usemtl") {
            std::string name;
            s >> name;
            auto const it = materials.find(name);
            colour = it == materials.end() ? v3{0.6, 0.6, 0.6} : it->second;
        } else if (key == "v") {
            v3 p;
            s >> p.x >> p.y >> p.z;
            v.push_back(p);
        } else if (key == "f") {
            std::vector<int> idx;
            std::string corner;
            while (s >> corner)
                idx.push_back(std::atoi(corner.c_str()) - 1);
            for (std::size_t i = 1; i + 1 < idx.size(); ++i)
                out.back().tris.push_back({{v.at(idx[0]), v.at(idx[i]), v.at(idx[i + 1])}, colour});
        }
    }
    return out;
}

struct canvas_t {
    int w, h;
    std::vector<unsigned char> rgba;
    std::vector<double> depth;
};

// Draws the drawing into the cell at (x0, y0) of `size` pixels, fitted to the cell.
void draw(canvas_t& c, drawing_t const& d, int x0, int y0, int size) {
    double const yaw = -0.6, pitch = 0.35;  // looking from the front left, a little above
    // Turned by `yaw` about z, the camera sits towards +y and `pitch` above: screen right is -x, depth
    // grows away from the camera, screen up is the rest.
    auto const view = [&](v3 p) {
        double const x = p.x * std::cos(yaw) - p.y * std::sin(yaw);
        double const y = p.x * std::sin(yaw) + p.y * std::cos(yaw);
        return v3{-x, -(y * std::cos(pitch) + p.z * std::sin(pitch)), p.z * std::cos(pitch) - y * std::sin(pitch)};
    };
    v3 lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
    for (tri_t const& t : d.tris)
        for (v3 const& p : t.p) {
            v3 const q = view(p);
            lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
            hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
        }
    double const extent = std::max({hi.x - lo.x, hi.z - lo.z, 1e-6});
    double const scale = size * 0.9 / extent;
    double const cx = (lo.x + hi.x) * 0.5, cz = (lo.z + hi.z) * 0.5;
    v3 const light = [] {
        v3 l{-0.4, 0.5, 0.75};
        double const n = std::sqrt(dot(l, l));
        return v3{l.x / n, l.y / n, l.z / n};
    }();
    for (tri_t const& t : d.tris) {
        v3 n = cross(t.p[1] - t.p[0], t.p[2] - t.p[0]);
        double const len = std::sqrt(dot(n, n));
        if (len < 1e-12)
            continue;
        n = {n.x / len, n.y / len, n.z / len};
        double const shade = 0.35 + 0.65 * std::max(0.0, dot(n, light));
        std::array<v3, 3> s;
        for (int i = 0; i < 3; ++i) {
            v3 const q = view(t.p[i]);
            s[i] = {x0 + size * 0.5 + (q.x - cx) * scale, y0 + size * 0.5 - (q.z - cz) * scale, q.y};
        }
        double const area = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[2].x - s[0].x) * (s[1].y - s[0].y);
        if (std::abs(area) < 1e-9)
            continue;
        int const bx0 = std::max(x0, static_cast<int>(std::floor(std::min({s[0].x, s[1].x, s[2].x}))));
        int const bx1 = std::min(x0 + size - 1, static_cast<int>(std::ceil(std::max({s[0].x, s[1].x, s[2].x}))));
        int const by0 = std::max(y0, static_cast<int>(std::floor(std::min({s[0].y, s[1].y, s[2].y}))));
        int const by1 = std::min(y0 + size - 1, static_cast<int>(std::ceil(std::max({s[0].y, s[1].y, s[2].y}))));
        for (int py = by0; py <= by1; ++py)
            for (int px = bx0; px <= bx1; ++px) {
                double const x = px + 0.5, y = py + 0.5;
                double const w0 = ((s[1].x - x) * (s[2].y - y) - (s[2].x - x) * (s[1].y - y)) / area;
                double const w1 = ((s[2].x - x) * (s[0].y - y) - (s[0].x - x) * (s[2].y - y)) / area;
                double const w2 = 1.0 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0)
                    continue;
                double const z = w0 * s[0].z + w1 * s[1].z + w2 * s[2].z;  // larger is farther
                std::size_t const i = static_cast<std::size_t>(py) * c.w + px;
                if (z >= c.depth[i])
                    continue;
                c.depth[i] = z;
                c.rgba[4 * i + 0] = static_cast<unsigned char>(std::clamp(t.colour.x * shade, 0.0, 1.0) * 255);
                c.rgba[4 * i + 1] = static_cast<unsigned char>(std::clamp(t.colour.y * shade, 0.0, 1.0) * 255);
                c.rgba[4 * i + 2] = static_cast<unsigned char>(std::clamp(t.colour.z * shade, 0.0, 1.0) * 255);
            }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5)
        fail("usage: zuv_model_preview <out.png> <columns> <cell pixels> <model.obj>...");
    int const columns = std::max(1, std::atoi(argv[2]));
    int const size = std::max(16, std::atoi(argv[3]));
    std::vector<drawing_t> drawings;
    for (int i = 4; i < argc; ++i)
        for (drawing_t& d : read_obj(argv[i]))
            drawings.push_back(std::move(d));
    int const rows = (static_cast<int>(drawings.size()) + columns - 1) / columns;
    canvas_t c{columns * size, rows * size, {}, {}};
    c.rgba.assign(static_cast<std::size_t>(c.w) * c.h * 4, 255);
    for (std::size_t i = 0; i < c.rgba.size(); i += 4)  // a pale blue sky, so white parts show
        c.rgba[i] = 200, c.rgba[i + 1] = 215, c.rgba[i + 2] = 230;
    c.depth.assign(static_cast<std::size_t>(c.w) * c.h, std::numeric_limits<double>::max());
    for (std::size_t i = 0; i < drawings.size(); ++i) {
        draw(c, drawings[i], static_cast<int>(i % columns) * size, static_cast<int>(i / columns) * size, size);
        std::printf("cell %zu: %s\n", i, drawings[i].title.c_str());
    }
    if (unsigned const error = lodepng::encode(argv[1], c.rgba, c.w, c.h); error != 0)
        fail(std::string(argv[1]) + ": " + lodepng_error_text(error));
    return 0;
}
