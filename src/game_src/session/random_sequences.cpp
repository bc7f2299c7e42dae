#include "game_src/session/random_sequences.h"

#include <bit>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

#include "kestel_src/assets.h"
#include "util_src/exception.h"
#include "util_src/handoff.h"
#include "util_src/log.h"
#include "util_src/shuffled_steps.h"

namespace game {
namespace {

struct tables_t {
    std::vector<float> floats = util::ShuffledSteps<float>(kRandomTableSize, 42);
    std::vector<double> doubles = util::ShuffledSteps<double>(kRandomTableSize, 135);
};

tables_t& Tables() {
    static tables_t tables;
    return tables;
}

// Writes only what differs, so that a repeated loading sequence, which finds the same values,
// leaves the tables untouched while a reader might still hold a span of them.
template <typename T>
void Replace(std::vector<T>& table, std::vector<T> values) {
    if (table != values)
        table = std::move(values);
}

// The float table of the listed asset; none when the assets do not list it or its content is refused
// (logged). Throws when it is listed but cannot be read.
std::optional<std::vector<float>> ReadFloatTableAsset() {
    std::optional<std::string> const vpath = kestel::assets::find_vpath(kRandomFloatsAsset);
    if (!vpath)
        return std::nullopt;
    LOG_I << "Loading random floats...";
    std::optional<std::vector<unsigned char>> const bytes = kestel::assets::load_raw(*vpath);
    KESTEL_ASSERT_MSG(bytes.has_value(), "cannot read the random float table " << *vpath);
    random_floats_read_t read = ParseRandomFloats(*bytes);
    if (!read.error.empty()) {
        LOG_W << "Random float table " << *vpath << " refused: " << read.error
              << "; the generated table stays";
        return std::nullopt;
    }
    return std::move(read.floats);
}

// A read of the float table file made ahead of the loading step: its result, or what it threw.
struct float_table_read_t {
    std::optional<std::vector<float>> table;
    std::exception_ptr failure;
};

util::handoff<float_table_read_t>& ReadAhead() {
    static util::handoff<float_table_read_t> early;
    return early;
}

}  // namespace

float RandomFloatAt(std::uint64_t index) {
    return Tables().floats[index % kRandomTableSize];
}

double RandomDoubleAt(std::uint64_t index) {
    return Tables().doubles[index % kRandomTableSize];
}

std::span<float const> RandomFloatSequence() {
    return Tables().floats;
}

math::Vec3<float> RandomUnitVectorFromTable(std::uint32_t i) {
    float const a = RandomFloatAt(i) * 50.0f + 10.0f;
    float const b = RandomFloatAt(static_cast<std::uint32_t>(i * i + 10u)) * 50.0f + 10.0f;
    math::Vec3<float> const v{std::cos(a) * std::sin(b), std::sin(a) * std::sin(b), std::cos(b)};
    return v / math::length(v);
}

math::Vec2<float> random_circle_direction(std::uint64_t& random_cursor) {
    std::uint64_t const n = random_cursor + 1;
    std::uint32_t const m = static_cast<std::uint32_t>(n);
    float const angle = RandomFloatAt((m * 0x7fffu) ^ (m * 3u) ^ m) * 628.31854f;
    random_cursor = n;
    return {std::cos(angle), std::sin(angle)};
}

random_floats_read_t ParseRandomFloats(std::span<unsigned char const> bytes) {
    random_floats_read_t read;
    std::size_t const count = bytes.size() / 4;
    if (count < kRandomTableSize) {
        read.error = "holds " + std::to_string(count) + " floats, fewer than " + std::to_string(kRandomTableSize);
        return read;
    }
    read.floats.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t bits = 0;
        for (int b = 0; b < 4; ++b)
            bits |= std::uint32_t{bytes[i * 4 + b]} << (8 * b);
        float const value = std::bit_cast<float>(bits);
        if (!(value >= 0.0f && value <= 1.0f)) {
            read.error = "value " + std::to_string(i) + " is not in [0, 1]";
            read.floats.clear();
            return read;
        }
        read.floats.push_back(value);
    }
    return read;
}

void BuildRandomTables() {
    (void)Tables();
}

void PrefetchRandomFloatTable() {
    float_table_read_t read;
    try {
        read.table = ReadFloatTableAsset();
    } catch (...) {
        read.failure = std::current_exception();
    }
    ReadAhead().put(std::move(read));
}

void LoadRandomFloatSequence() {
    // The doubles never change after their first build. The floats come from the file when it is
    // listed and valid, else from their seed again (a table an earlier run read from another file is
    // replaced); the shuffle is not repeated when the file gives the table.
    tables_t& tables = Tables();
    std::optional<float_table_read_t> ahead = ReadAhead().take();
    if (ahead && ahead->failure)
        std::rethrow_exception(ahead->failure);
    std::optional<std::vector<float>> from_file = ahead ? std::move(ahead->table) : ReadFloatTableAsset();
    Replace(tables.floats,
            from_file ? std::move(*from_file) : util::ShuffledSteps<float>(kRandomTableSize, 42));
}

}  // namespace game
