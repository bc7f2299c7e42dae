/*
 * Packs a height grid into quantised blocks, stores them as bytes, and expands them again.
 * CompressHeights cuts, samples and quantises the grid, and WriteCompressedHeights puts the result
 * in a file. On the way back ReadCompressedHeights restores the blocks and to_marrayf_par pastes
 * each one, expanded by decompress_block, into the full grid. The two directions must agree on the
 * scale from largest_quantised, on the switch from bytes to 16-bit samples above 8 bits, and on
 * which full cell a stored sample stands for.
 */
#include "game_src/serialization/compressed_height.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "game_src/serialization/binary_io.h"
#include "math_src/grid_sample.h"
#include "util_src/exception.h"
#include "util_src/parallel.h"

namespace game::ns_compressed_hdata {
namespace {

using ns_serialization::PartReader;
using ns_serialization::PartWriter;

// Smallest block record: size absent, no samples.
constexpr std::uint64_t kMinBlockBytes = 2 + 2 + 1 + 4 + 4 + 1 + 1 + 1;

// The top of the quantised scale: 255 for 8 bits, 65535 for 16. Both the packing and the expanding
// scale by it, so quantised 0 means the block's minimum and this value its maximum.
float largest_quantised(std::uint8_t bits) {
    return static_cast<float>((std::uint32_t{1} << bits) - 1u);
}

// One block record for both directions. On reading, the values first taken from the fresh block
// are placeholders that the scalar calls overwrite; on writing, the same calls put them out. The
// order of the calls is the file format.
template <class IO>
void io_block(IO& io, block_t& b) {
    // The file holds offsets in 16 bits and sides in 8, so a block to be written must have offsets
    // of 0 to 65535 and sides of at most 255; the casts would cut off anything larger.
    std::uint16_t x = static_cast<std::uint16_t>(b.offset_.x);
    std::uint16_t y = static_cast<std::uint16_t>(b.offset_.y);
    io.scalar(x);
    io.scalar(y);

    math::marray_size_t const stored_now = b.bits_per_value_ <= 8 ? b.data8_.size() : b.data16_.size();
    // The full size is written only when it differs from the stored one, so a block that was not
    // downsampled saves two bytes and the reader takes the stored size for both.
    std::uint8_t size_present = stored_now == b.original_size_ ? 0 : 1;
    io.scalar(size_present);
    std::uint8_t full_w = static_cast<std::uint8_t>(b.original_size_.width);
    std::uint8_t full_h = static_cast<std::uint8_t>(b.original_size_.height);
    if (size_present == 1) {
        io.scalar(full_w);
        io.scalar(full_h);
    }
    io.scalar(b.minmax_.first);
    io.scalar(b.minmax_.second);
    io.scalar(b.bits_per_value_);
    std::uint8_t stored_w = static_cast<std::uint8_t>(stored_now.width);
    std::uint8_t stored_h = static_cast<std::uint8_t>(stored_now.height);
    io.scalar(stored_w);
    io.scalar(stored_h);

    // At most 255 x 255 = 65025 samples, so neither this product nor the byte count below can
    // overflow.
    std::uint64_t const n = std::uint64_t{stored_w} * stored_h;
    bool const narrow = b.bits_per_value_ <= 8;
    if constexpr (IO::kReading) {
        b.offset_ = {x, y};
        b.original_size_ =
            size_present == 1 ? math::marray_size_t{full_w, full_h} : math::marray_size_t{stored_w, stored_h};
        // A block of 3 x 2 samples at 12 bits takes 6 x 2 = 12 bytes. They are checked against the
        // rest of the file before the sample vector is allocated.
        std::uint64_t const bytes = n * (narrow ? 1 : 2);
        if (bytes > io.remaining()) {
            io.fail("height block at (" + std::to_string(x) + ", " + std::to_string(y) + ") needs " +
                    std::to_string(bytes) + " sample bytes, " + std::to_string(io.remaining()) + " remain");
        }
        math::marray_size_t const stored{stored_w, stored_h};
        if (narrow) {
            std::vector<unsigned char> cells(static_cast<std::size_t>(n));
            io.array(cells.data(), n);
            b.data8_ = math::marray<unsigned char>(stored, std::move(cells));
        } else {
            std::vector<unsigned short> cells(static_cast<std::size_t>(n));
            io.array(cells.data(), n);
            b.data16_ = math::marray<unsigned short>(stored, std::move(cells));
        }
    } else {
        if (narrow)
            io.array(b.data8_.data().data(), n);
        else
            io.array(b.data16_.data().data(), n);
    }
}

struct rect_t {
    std::int32_t x0, y0, x1, y1;  // x1, y1 exclusive
};

// The part of the block that lies inside the right and lower grid edges. A block 64 wide at x 60
// in a grid 100 wide gives columns 60 to 99. A block wholly past an edge gives an end at or before
// its start, and a negative start is left for the caller to handle.
rect_t clipped(block_t const& b, math::marray_size_t const& grid) {
    return {b.offset_.x, b.offset_.y, std::min(b.offset_.x + b.original_size_.width, grid.width),
            std::min(b.offset_.y + b.original_size_.height, grid.height)};
}

// Throws when two blocks write the same cell.
void refuse_overlaps(CompressedHeightDataBlocks const& data) {
    math::marray_size_t const grid = data.grid_size_;
    // One mark per grid cell, set by the first block that covers it. The pass runs on one thread,
    // before the parallel expansion that relies on its result.
    std::vector<unsigned char> covered(static_cast<std::size_t>(grid.product()), 0);
    for (block_t const& b : data.blocks_) {
        rect_t const r = clipped(b, grid);
        // Starting at 0 keeps a negative offset from indexing before the array.
        for (std::int32_t y = std::max(r.y0, 0); y < r.y1; ++y) {
            for (std::int32_t x = std::max(r.x0, 0); x < r.x1; ++x) {
                unsigned char& c = covered[static_cast<std::size_t>(y) * grid.width + x];
                KESTEL_ASSERT_MSG(c == 0, "height blocks overlap at cell x:" << x << "y:" << y);
                c = 1;
            }
        }
    }
}

}  // namespace

math::marray<float> decompress_block(block_t const& block) {
    KESTEL_ASSERT(!block.data8_.empty() || !block.data16_.empty());
    KESTEL_ASSERT(block.original_size_.product() > 0);
    KESTEL_ASSERT(block.minmax_.first <= block.minmax_.second);
    KESTEL_ASSERT(block.bits_per_value_ >= 1);
    KESTEL_ASSERT_MSG(block.bits_per_value_ <= 16, "bits:" << static_cast<int>(block.bits_per_value_));

    math::marray_size_t const full = block.original_size_;
    float const lo = block.minmax_.first;
    float const hi = block.minmax_.second;
    // A flat block needs no samples, and a block of one cell takes its minimum whatever its sample
    // holds.
    if (lo == hi || full.product() == 1)
        return math::marray<float>(full, std::vector<float>(static_cast<std::size_t>(full.product()), lo));

    bool const narrow = block.bits_per_value_ <= 8;
    math::marray_size_t const stored = narrow ? block.data8_.size() : block.data16_.size();
    float const top = largest_quantised(block.bits_per_value_);
    std::vector<float> cells(static_cast<std::size_t>(stored.product()));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        float const q =
            narrow ? static_cast<float>(block.data8_.data()[i]) : static_cast<float>(block.data16_.data()[i]);
        // With heights 10 to 20 at 8 bits, sample 51 gives 10 + 10 * 51 / 255 = 12. The clamp
        // keeps float rounding from leaving the block's range, and needs lo <= hi, as asserted
        // above.
        float const h = lo + ((hi - lo) * q) / top;
        cells[i] = std::clamp(h, lo, hi);
    }
    math::marray<float> subf(stored, std::move(cells));
    KESTEL_ASSERT(!subf.empty());

    if (stored != full) {
        std::vector<float> resampled(static_cast<std::size_t>(full.product()));
        for (std::int32_t y = 0; y < full.height; ++y) {
            // Full cells are mapped onto the stored samples by the ratio of the sides: with 32
            // stored for 64 full, row 5 reads at 2.5, between stored rows 2 and 3. CompressHeights
            // places its samples by the inverse mapping, so the two must change together.
            float const v =
                (static_cast<float>(stored.height) * static_cast<float>(y)) / static_cast<float>(full.height);
            for (std::int32_t x = 0; x < full.width; ++x) {
                float const u = (static_cast<float>(stored.width) * static_cast<float>(x)) /
                                static_cast<float>(full.width);
                resampled[static_cast<std::size_t>(y) * full.width + x] =
                    math::grid_sample_bilinear(subf, u, v);
            }
        }
        subf = math::marray<float>(full, std::move(resampled));
    }
    KESTEL_ASSERT(subf.size() == block.original_size_);
    return subf;
}

math::marray<float> CompressedHeightDataBlocks::to_marrayf_par() const {
    KESTEL_ASSERT_MSG(grid_size_.width >= 0 && grid_size_.height >= 0,
                      "width:" << grid_size_.width << "height:" << grid_size_.height);
    // This must come before the parallel loop: the threads write to the shared cells without a
    // lock, which works only because no two blocks cover the same cell.
    refuse_overlaps(*this);
    math::marray<float> out(grid_size_,
                            std::vector<float>(static_cast<std::size_t>(grid_size_.product()), 0.0f));
    std::span<float> const cells = out.cells();
    util::par_foreach(blocks_.begin(), blocks_.end(), [&](block_t const& b) {
        math::marray<float> const sub = decompress_block(b);
        rect_t const r = clipped(b, grid_size_);
        // A block with a negative offset is left out whole instead of being clipped, as is one
        // wholly past the grid. Offsets read from a file are unsigned, so only blocks built in
        // memory can be negative.
        if (r.x0 < 0 || r.y0 < 0 || r.x1 <= r.x0 || r.y1 <= r.y0)
            return;
        std::size_t const row_cells = static_cast<std::size_t>(r.x1 - r.x0);
        for (std::int32_t y = r.y0; y < r.y1; ++y) {
            // The source steps by the block's full width while only the clipped width is copied. A
            // block 64 wide that is cut to 40 columns copies 40 floats and skips 24 in each row.
            float const* src = sub.data().data() + static_cast<std::size_t>(y - r.y0) * sub.size().width;
            std::memcpy(cells.data() + static_cast<std::size_t>(y) * grid_size_.width + r.x0, src,
                        row_cells * sizeof(float));
        }
    });
    return out;
}

CompressedHeightDataBlocks ReadCompressedHeights(std::istream& in, std::string const& file) {
    PartReader io(in, file);
    CompressedHeightDataBlocks data;
    std::uint32_t leading = 0;
    io.scalar(leading);
    io.scalar(data.grid_size_.width);
    io.scalar(data.grid_size_.height);
    std::uint64_t n = 0;
    io.count(n, kMinBlockBytes, "height blocks");
    // The count has passed the test against the smallest record of 16 bytes, so 160 remaining
    // bytes allow at most 10 blocks here.
    data.blocks_.resize(static_cast<std::size_t>(n));
    for (block_t& b : data.blocks_)
        io_block(io, b);
    // The grid is sized from these two numbers alone (uncovered cells read 0), so they are capped.
    if (data.grid_size_.width < 0 || data.grid_size_.height < 0 ||
        data.grid_size_.width > max_height_grid_side || data.grid_size_.height > max_height_grid_side) {
        io.fail("height grid " + std::to_string(data.grid_size_.width) + " x " +
                std::to_string(data.grid_size_.height) + " is outside 0 .. " +
                std::to_string(max_height_grid_side) + " cells a side");
    }
    return data;
}

CompressedHeightDataBlocks CompressHeights(math::marray<float> const& heights, compress_options_t const& o) {
    // A block side must fit the single byte the file gives it, hence the limit of 255.
    KESTEL_ASSERT(o.block_cells >= 1 && o.block_cells <= 255 && o.bits >= 1 && o.bits <= 16 &&
                  o.downsample >= 1);
    CompressedHeightDataBlocks data;
    data.grid_size_ = heights.size();
    float const top = largest_quantised(static_cast<std::uint8_t>(o.bits));
    for (std::int32_t by = 0; by < heights.size().height; by += o.block_cells) {
        for (std::int32_t bx = 0; bx < heights.size().width; bx += o.block_cells) {
            block_t b;
            b.offset_ = {bx, by};
            // Blocks at the right and lower edges shrink to what is left: a grid 100 wide with
            // blocks of 64 gets blocks of 64 and 36.
            b.original_size_ = {std::min(o.block_cells, heights.size().width - bx),
                                std::min(o.block_cells, heights.size().height - by)};
            b.bits_per_value_ = static_cast<std::uint8_t>(o.bits);
            // Rounding up keeps at least one sample a side: 36 cells at downsample 8 give (36 + 7)
            // / 8 = 5.
            math::marray_size_t const stored{(b.original_size_.width + o.downsample - 1) / o.downsample,
                                             (b.original_size_.height + o.downsample - 1) / o.downsample};
            // Stored sample (i, j) stands for the full cell (i * full / stored, j * full / stored),
            // where the reader's resampling looks for it.
            std::vector<float> samples;
            for (std::int32_t j = 0; j < stored.height; ++j) {
                float const y =
                    static_cast<float>(by) + static_cast<float>(j) * b.original_size_.height / stored.height;
                for (std::int32_t i = 0; i < stored.width; ++i) {
                    // The position is computed in floats and may fall between cells: sample 2 of 5
                    // over 36 cells lies at 2 * 36 / 5 = 14.4 from the block's edge.
                    float const x = static_cast<float>(bx) +
                                    static_cast<float>(i) * b.original_size_.width / stored.width;
                    samples.push_back(math::grid_sample_bilinear(heights, x, y));
                }
            }
            // The range comes from the samples kept, not from all the cells covered, so the full
            // bit range is spent on values that are stored. There is at least one sample, so both
            // iterators can be read.
            auto const [lo, hi] = std::minmax_element(samples.begin(), samples.end());
            b.minmax_ = {*lo, *hi};
            float const range = *hi - *lo;
            std::vector<std::uint32_t> q(samples.size(), 0);
            // In a flat block the range is 0 and the division is skipped; the zeros in q stand,
            // and decompress_block returns the minimum for it.
            if (range > 0.0f) {
                // Height 12 in a range of 10 to 20 at 8 bits becomes 0.2 * 255 = 51, which expands
                // to 12 again. Rounding to the nearest step, not down, keeps the error to about
                // half a step.
                for (std::size_t k = 0; k < samples.size(); ++k)
                    q[k] = static_cast<std::uint32_t>(
                        std::lround(std::clamp((samples[k] - *lo) / range, 0.0f, 1.0f) * top));
            }
            // Only one of the two arrays is filled, and the choice must match the test on
            // bits_per_value_ in io_block and decompress_block.
            if (o.bits <= 8)
                b.data8_ =
                    math::marray<unsigned char>(stored, std::vector<unsigned char>(q.begin(), q.end()));
            else
                b.data16_ =
                    math::marray<unsigned short>(stored, std::vector<unsigned short>(q.begin(), q.end()));
            data.blocks_.push_back(std::move(b));
        }
    }
    return data;
}

std::vector<unsigned char> WriteCompressedHeights(CompressedHeightDataBlocks const& data) {
    std::ostringstream out;
    {
        PartWriter io(out);
        // The reader skips over this value, but it must be written to keep the fields after it in
        // place.
        std::uint32_t const leading = 0;
        io.scalar(leading);
        io.scalar(data.grid_size_.width);
        io.scalar(data.grid_size_.height);
        std::uint64_t const n = data.blocks_.size();
        io.count(n, kMinBlockBytes, "height blocks");
        for (block_t b : data.blocks_)  // a copy: the shared layout takes its record by reference
            io_block(io, b);
    }
    std::string const bytes = out.str();
    return {bytes.begin(), bytes.end()};
}

}  // namespace game::ns_compressed_hdata
