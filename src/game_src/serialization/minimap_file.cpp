/*
 * Moves a MiniMap between memory and the bytes of its part file. The reader takes three grids, the
 * point list and two single points; the writer emits the same sequence, so a change of order or
 * cell type on one side has to be made on the other. Both go cell by cell through the io_cell
 * overloads, which come in reader and writer pairs that must move the same members in the same
 * order.
 */
#include "game_src/serialization/minimap_file.h"

#include <sstream>

#include "game_src/serialization/binary_io.h"
#include "util_src/exception.h"

namespace game::ns_serialization {
namespace {

void io_cell(PartReader& io, unsigned char& v) {
    io.scalar(v);
}
void io_cell(PartWriter& io, unsigned char const& v) {
    io.scalar(v);
}
void io_cell(PartReader& io, float& v) {
    io.scalar(v);
}
void io_cell(PartWriter& io, float const& v) {
    io.scalar(v);
}
// Two bytes, x before y; this is the 2 that ReadMinimapFile passes as the cell size of the
// normals.
void io_cell(PartReader& io, math::Vec2<unsigned char>& v) {
    io.scalar(v.x);
    io.scalar(v.y);
}
void io_cell(PartWriter& io, math::Vec2<unsigned char> const& v) {
    io.scalar(v.x);
    io.scalar(v.y);
}

// The two-dimensional marray layout: width, height, count, cells. The header is checked against the
// count before the cells are read: non-negative sides, both zero or both nonzero, and
// width * height equal to the count.
template <typename T>
void read_grid(PartReader& io, math::marray<T>& grid, std::uint64_t cell_bytes, std::string_view what) {
    math::marray_size_t size;
    io.scalar(size.width);
    io.scalar(size.height);
    std::uint64_t n = 0;
    io.count(n, cell_bytes, what);
    // A 0 x 5 grid has product 0 and would match a count of 0, so the test that both sides are
    // zero or neither is what refuses it. The sign tests come first, so -2 x -3 with a count of 6
    // fails before the product is taken.
    bool const success = size.width >= 0 && size.height >= 0 && ((size.width == 0) == (size.height == 0)) &&
                         static_cast<std::uint64_t>(size.product()) == n;
    KESTEL_ASSERT_MSG(success, "Error deserializing marray" << io.file() << std::string(what)
                                                            << "width:" << size.width
                                                            << "height:" << size.height << "count:" << n);
    std::vector<T> cells(static_cast<std::size_t>(n));
    for (T& cell : cells)
        io_cell(io, cell);
    grid = math::marray<T>(size, std::move(cells));
}

template <typename T>
void write_grid(PartWriter& io, math::marray<T> const& grid) {
    io.scalar(grid.size().width);
    io.scalar(grid.size().height);
    std::uint64_t const n = grid.data().size();
    io.count(n, 0, "");
    for (T const& cell : grid.data())
        io_cell(io, cell);
}

}  // namespace

MiniMap ReadMinimapFile(std::istream& in, std::string const& file) {
    PartReader io(in, file);
    MiniMap m;
    read_grid(io, m.gnormals_, 2, "minimap normals");
    read_grid(io, m.hdata_, 4, "minimap heights");
    read_grid(io, m.mdata_, 1, "minimap materials");
    io_vec3_list(io, m.points_, "minimap points");
    io_vec3(io, m.first_point_);
    io_vec3(io, m.second_point_);
    return m;
}

std::vector<unsigned char> WriteMinimapFile(MiniMap const& minimap) {
    std::ostringstream out;
    {
        // The inner block ends the writer's life before out.str() takes the bytes.
        PartWriter io(out);
        write_grid(io, minimap.gnormals_);
        write_grid(io, minimap.hdata_);
        write_grid(io, minimap.mdata_);
        // Copies: the shared layouts take their records by reference.
        std::vector<math::Vec3<float>> points = minimap.points_;
        math::Vec3<float> first = minimap.first_point_;
        math::Vec3<float> second = minimap.second_point_;
        io_vec3_list(io, points, "");
        io_vec3(io, first);
        io_vec3(io, second);
    }
    std::string const bytes = out.str();
    return {bytes.begin(), bytes.end()};
}

}  // namespace game::ns_serialization
