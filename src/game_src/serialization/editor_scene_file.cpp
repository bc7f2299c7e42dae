#include "game_src/serialization/editor_scene_file.h"

#include <cmath>
#include <sstream>
#include <string>

#include "game_src/serialization/binary_io.h"
#include "util_src/exception.h"
#include "util_src/string_util.h"

namespace game::ns_serialization {
namespace {

// Smallest possible item record: every string and list empty.
constexpr std::uint64_t kMinItemRecordBytes = 4 + 8 + 12 + 12 + 4 + 4 + 12 + 24 + 8 + 8 + 4 + 4 + 1 + 8 + 4;
static_assert(kMinItemRecordBytes == 117);

// Runs one field's transfer; on the reading side a short read restores the field and lets reading
// go on. Count checks (util::exception) are not tolerated: a lying file is an error.
template <class IO, typename T, typename F>
void tolerant(IO& io, T& field, F&& transfer) {
    if constexpr (IO::kReading) {
        T const before = field;
        try {
            transfer();
        } catch (cereal::Exception const&) {
            field = before;
        }
    } else {
        (void)io;
        transfer();
    }
}

// An item's text is a sign or a challenge's line; a longer one is a damaged file, refused before its
// bytes are allocated.
constexpr std::uint64_t kMaxItemTextBytes = 16 * 1024;

void read_item_text(PartReader& io, std::string& text) {
    std::uint64_t n = 0;
    io.count(n, 1, "the item text");
    if (n > kMaxItemTextBytes)
        io.fail("item text of " + std::to_string(n) + " bytes, more than " +
                std::to_string(kMaxItemTextBytes));
    text.resize(static_cast<std::size_t>(n));
    io.array(text.data(), n);
}

template <class IO>
void io_item(IO& io, GameItem& item) {
    std::uint32_t leading = 0;
    tolerant(io, leading, [&] { io.scalar(leading); });

    std::string name = GetEntityTypeNames()[to_index(item.subtype_)];
    tolerant(io, name, [&] { io.text(name, "the sub-type name"); });
    if constexpr (IO::kReading) {
        std::optional<EGameItemSub> const subtype = FindEntityTypeByName(name);
        KESTEL_ASSERT_MSG(subtype.has_value(), "name:" << name);
        item.subtype_ = *subtype;
    }

    tolerant(io, item.pos_, [&] { io_vec3(io, item.pos_); });
    tolerant(io, item.scale_, [&] { io_vec3(io, item.scale_); });
    tolerant(io, item.rot_z_, [&] { io.scalar(item.rot_z_); });
    tolerant(io, item.rot_x_, [&] { io.scalar(item.rot_x_); });
    tolerant(io, item.offset_, [&] { io_vec3(io, item.offset_); });
    for (std::int32_t& v : item.ints_)
        tolerant(io, v, [&] { io.scalar(v); });

    tolerant(io, item.values_, [&] { io_capped_floats(io, item.values_, "item values"); });

    tolerant(io, item.text_, [&] {
        if constexpr (IO::kReading) {
            read_item_text(io, item.text_);
        } else {
            io.text(item.text_, "the item text");
        }
    });
    tolerant(io, item.int_param_, [&] { io.scalar(item.int_param_); });
    tolerant(io, item.float_param_, [&] { io.scalar(item.float_param_); });
    std::uint8_t flag = item.flag_ ? 1 : 0;
    tolerant(io, flag, [&] { io.scalar(flag); });
    item.flag_ = flag != 0;

    tolerant(io, item.properties_, [&] {
        std::uint64_t n = item.properties_.size();
        io.count(n, 16, "item properties");
        if constexpr (IO::kReading) {
            item.properties_.clear();
            for (std::uint64_t i = 0; i < n; ++i) {
                std::string key;
                std::string value;
                io.text(key, "a property key");
                io.text(value, "a property value");
                item.properties_.emplace(std::move(key), std::move(value));  // the first of a key stays
            }
        } else {
            for (auto const& [key, value] : item.properties_) {
                io.text(key, "");
                io.text(value, "");
            }
        }
    });

    std::uint32_t trailing = 0;
    tolerant(io, trailing, [&] { io.scalar(trailing); });
}

}  // namespace

std::string NormaliseItemText(std::string text) {
    // Each rule is one pass over what the rule before it left, so the whole costs a few times the
    // text's length. (Folding with repeated find-and-replace until nothing changes, the obvious
    // spelling, moves the tail of the text on every replacement: quadratic, minutes for a few MiB.)
    std::string folded;
    folded.reserve(text.size());
    for (char const c : text) {
        if (c == '\t' || c == '\n' || c == '\r')
            continue;
        if (c == '_' && !folded.empty() && folded.back() == '_')
            continue;  // a run of underscores becomes one
        folded.push_back(c);
    }
    // Left to right, without overlaps; the second rule also sees the blanks the first one wrote.
    std::string const broken = util::ReplaceAllCopy(util::ReplaceAllCopy(folded, "\\n", " _linebreak_ "),
                                                    " linebreak ", " _linebreak_ ");
    std::string out;
    out.reserve(broken.size());
    for (char const c : broken) {
        if (c == ' ' && (out.empty() || out.back() == ' '))
            continue;  // leading blanks, and a run of blanks becomes one
        out.push_back(c);
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

math::Vec2<float> SunPolarFromDirection(math::Vec2<float> d) {
    if (d.x * d.x + d.y * d.y <= math::zero_length_sq)
        d = {0.05f, 0.05f};
    if (d.x == 0.0f && d.y == 0.0f)
        return {0.0f, 0.0f};
    float const length = std::sqrt(d.x * d.x + d.y * d.y);
    float const angle = std::atan2(d.y, d.x);
    if (!std::isfinite(angle))
        return {0.0f, 0.0f};
    return {length, angle};
}

SceneParts ReadSceneFile(std::istream& in, std::string const& file) {
    PartReader io(in, file);
    SceneParts parts;
    std::uint64_t n = 0;
    io.count(n, kMinItemRecordBytes, "items");
    parts.items_.resize(static_cast<std::size_t>(n));
    for (GameItem& item : parts.items_) {
        io_item(io, item);
        item.text_ = NormaliseItemText(std::move(item.text_));
    }
    math::BoundingBox const box = read_box(io);
    parts.world_min_ = {box.min.x, box.min.y};
    parts.world_max_ = {box.min.x + (box.max.x - box.min.x), box.min.y + (box.max.y - box.min.y)};

    math::Vec2<float> sun{1.0f, 1.0f};
    tolerant(io, sun, [&] { io_vec2(io, sun); });
    parts.sun_polar_ = SunPolarFromDirection(sun);
    return parts;
}

std::vector<unsigned char> WriteSceneFile(std::span<GameItem const> items, math::BoundingBox const& bounds,
                                          math::Vec2<float> sun_direction) {
    std::ostringstream out;
    {
        PartWriter io(out);
        std::uint64_t const n = items.size();
        io.count(n, kMinItemRecordBytes, "items");
        for (GameItem item : items)
            io_item(io, item);
        write_box(io, bounds);
        io_vec2(io, sun_direction);
    }
    std::string const bytes = out.str();
    return {bytes.begin(), bytes.end()};
}

}  // namespace game::ns_serialization
