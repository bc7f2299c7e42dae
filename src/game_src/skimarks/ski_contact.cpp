/*
 * Turns one frame's contact points into a SkiContact, either from the posture solver's
 * double-precision nodes or from the named parts of a posed model. Both builders start from a
 * record with its flags down and raise a flag only after filling the points it covers, so a later
 * comparison of two records can rely on the flags alone. The model path finds its parts by name
 * through FindCharacterPartByName.
 */
#include "game_src/skimarks/ski_contact.h"

#include <algorithm>

namespace game {
namespace {

math::Vec3<float> ToFloat(math::Vec3<double> const& v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

math::Vec3<float> Mean(math::Vec3<double> const& a, math::Vec3<double> const& b) {
    return ToFloat((a + b) * 0.5);
}

// The first two parts of `name`, or of `fallback` when fewer than two of `name` exist.
std::optional<std::array<std::size_t, 2>> FindPair(std::span<posed_part_t const> parts, std::string_view name,
                                                   std::string_view fallback) {
    // Both parts must carry the same name: one "skidir" and one "skitwin" make no pair, because
    // the fallback is searched afresh from its own first match.
    for (std::string_view const n : {name, fallback}) {
        auto const first = FindCharacterPartByName(parts, n);
        auto const second = FindCharacterPartByName(parts, n, 1);
        if (first && second)
            return std::array<std::size_t, 2>{*first, *second};
    }
    return std::nullopt;
}

}  // namespace

SkiContact MakeSkiContactFromPosture(posture_contact_nodes_t const& p) {
    SkiContact c;
    c.centre_ = Mean(p.centre[0], p.centre[1]);
    if (p.kind == 1 || p.kind == 2) {
        for (std::size_t i = 0; i < 4; ++i)
            c.skis_[i] = ToFloat(p.skis[i]);
        c.skis_valid_ = true;
        c.poles_ = {ToFloat(p.pole_tips[0]), ToFloat(p.pole_tips[1])};
        c.poles_valid_ = true;
    } else {
        c.board_ = {Mean(p.board_front[0], p.board_front[1]), Mean(p.board_rear[0], p.board_rear[1])};
        c.board_valid_ = true;
    }
    c.extra_ = {ToFloat(p.extra[0]), ToFloat(p.extra[1])};
    c.extra_valid_ = true;
    return c;
}

SkiContact MakeSkiContactFromParts(std::span<posed_part_t const> parts, std::uint8_t sport) {
    SkiContact c;
    if (sport == 1 || sport == 2) {
        if (auto const skis = FindPair(parts, "skidir", "skitwin")) {
            posed_part_t const& a = parts[(*skis)[0]];
            posed_part_t const& b = parts[(*skis)[1]];
            c.skis_ = {a.front, a.rear, b.front, b.rear};
            c.skis_valid_ = true;
            // The centre is set only along with the skis; poles found without skis raise their own
            // flag and leave it alone.
            c.centre_ = (a.front + a.rear + b.front + b.rear) * 0.25f;
        }
        auto const first = FindCharacterPartByName(parts, "pole");
        auto const second = FindCharacterPartByName(parts, "pole", 1);
        if (first && second) {
            c.poles_ = {parts[*first].rear, parts[*second].rear};
            c.poles_valid_ = true;
        }
        return c;
    }
    auto board = FindCharacterPartByName(parts, "boarddir");
    if (!board)
        board = FindCharacterPartByName(parts, "boardtwin");
    if (board) {
        c.board_ = {parts[*board].front, parts[*board].rear};
        c.board_valid_ = true;
        c.centre_ = (c.board_[0] + c.board_[1]) * 0.5f;
    }
    return c;
}

std::optional<std::size_t> FindCharacterPartByName(std::span<posed_part_t const> parts, std::string_view name,
                                                   std::size_t skip) {
    std::size_t const n = std::min(parts.size(), kMaxCharacterParts);
    for (std::size_t i = 0; i < n; ++i) {
        if (parts[i].name != name)
            continue;
        // Each earlier match uses up one skip: with skip 1 the first match lowers it to 0 and the
        // second is returned.
        if (skip == 0)
            return i;
        --skip;
    }
    return std::nullopt;
}

}  // namespace game
