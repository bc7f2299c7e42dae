/*
 * Turns a lift's curve into poles, cable loops, cable strips and cabin distances, and later sets
 * cabins on those loops. MakeLiftEntityData does the building in a fixed order: pole models first,
 * then the cables hung in the poles' frames, then the cabins spread over the length of the moving
 * cable. The lengths measured while a loop is built are what PlaceCabinOnCable searches to turn a
 * distance into a point, so points and lengths of a part must stay in step.
 */
#include "game_src/scene/lift_geometry.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>

#include "game_src/session/random_sequences.h"
#include "math_src/model_matrix.h"
#include "math_src/polyline.h"

namespace game::ns_liftutil {
namespace {

using V3 = math::Vec3<float>;

constexpr V3 kUp{0.0f, 0.0f, 1.0f};
constexpr int kSpanPoints = 30;
constexpr int kTurnPoints = 15;
constexpr float kStripWidth = 0.15f;

// 0.0 and -0.0 compare equal but differ in their bits; both give 0 here, so equal coordinates hash
// alike.
std::uint32_t CoordinateBits(float v) {
    return v == 0.0f ? 0u : std::bit_cast<std::uint32_t>(v);
}

// Mixes x first and y into the result, so swapping the two generally gives another hash. The sums
// wrap as unsigned numbers. The result depends on the position alone.
std::uint32_t PoleHash(float x, float y) {
    std::uint32_t h = CoordinateBits(x) + 0x9E3779B9u;
    h ^= (h >> 2) + (h << 6) + CoordinateBits(y) + 0x9E3779B9u;
    return h;
}

std::array<float, 9> NormalMatrix(math::Mat4 const& model) {
    math::ModelMatrices block;
    math::make_model_matrices_inverse(block, model);
    return block.normal;
}

// Running lengths and the optional total of a part's points.
void MeasurePart(LiftCablePart& part) {
    part.cumulative_lengths.clear();
    float sum = 0.0f;
    for (std::size_t i = 0; i < part.points.size(); ++i) {
        if (i > 0)
            sum += math::length(part.points[i] - part.points[i - 1]);
        part.cumulative_lengths.push_back(sum);
    }
    // Fewer than two points span nothing, so the part has no length at all; the readers here count
    // that as 0.
    if (part.points.size() >= 2)
        part.length = sum;
    else
        part.length.reset();
}

// Half a circle of radius half_width around the pole's axis, in the pole's frame. Both callers
// pass a step of pi / 14, so the 15 points cover exactly half a turn, both ends included.
LiftCablePart TurnPart(math::Mat4 const& model, float half_width, float height, float t0, float step) {
    LiftCablePart part;
    part.is_wheel_turn = true;
    for (int j = 0; j < kTurnPoints; ++j) {
        float const t = t0 + static_cast<float>(j) * step;
        part.points.push_back(
            math::transform_point(model, {half_width * std::sin(t), half_width * std::cos(t), height}));
    }
    return part;
}

// Appends the part's strip to the buffer and records where it lies.
void AppendStrip(LiftCablePart& part, std::uint32_t subtype, cable_vertex_buffer_t& buffer) {
    std::vector<V3> const strip = MakeCableStrip(part);
    // Counted in vertices of three floats, and taken before the strip is appended: a buffer that
    // already holds 180 floats puts this part at vertex 60.
    part.first_vertex = buffer.size() / 3;
    part.vertex_count = strip.size();
    part.subtype = subtype;
    for (V3 const& v : strip) {
        buffer.push_back(v.x);
        buffer.push_back(v.y);
        buffer.push_back(v.z);
    }
}

}  // namespace

bool IsPowerLine(EGameItemSub subtype) {
    return subtype == EGameItemSub::Lift_ElLedning0 || subtype == EGameItemSub::Lift_ElLedning1;
}

// Each cable pair is {half width, height} in the frame of a pole: the cable runs out at -half
// width and back at +half width. The two power lines get neither a moving cable nor a cabin
// spacing here, so with the defaults unchanged they are built from fixed cables alone. A subtype
// without a case keeps the defaults of the struct.
LiftTypeParams GetLiftTypeParams(EGameItemSub subtype) {
    using E = EGameItemSub;
    LiftTypeParams p;
    switch (subtype) {
    case E::Lift_Ankar0:
    case E::Lift_Ankar1:
    case E::Lift_Knapp0:
    case E::Lift_Knapp1:
        p.cabin_spacing = 10.0f;
        p.cable_speed = 3.0f;
        p.grouping_distance = 100.0f;
        // The last value serves both Knapp subtypes.
        p.moving_cable = subtype == E::Lift_Ankar0   ? std::pair{2.0f, 10.0f}
                         : subtype == E::Lift_Ankar1 ? std::pair{2.6f, 9.5f}
                                                     : std::pair{2.3f, 10.0f};
        p.end_pole_height_scale = 0.5f;
        break;
    case E::Lift_CableCar0:
    case E::Lift_CableCar1:
    case E::Lift_CableCar2:
    case E::Lift_CableCar3:
    case E::Lift_CableCar4:
    case E::Lift_Luftballong0:
    case E::Lift_Luftballong1: {
        bool const balloon = subtype == E::Lift_Luftballong0 || subtype == E::Lift_Luftballong1;
        p.cabin_spacing = balloon ? 800.0f : 200.0f;
        p.cable_speed = 8.0f;
        p.grouping_distance = balloon ? 800.0f : 200.0f;
        p.fixed_cables = {{3.25f, 22.85f}, {4.88f, 21.51f}};
        p.moving_cable = std::pair{3.9f, 20.0f};
        p.end_pole_height_scale = 0.75f;
        break;
    }
    case E::Lift_Egg0:
    case E::Lift_Egg1:
    case E::Lift_Egg2:
        p.cabin_spacing = 85.0f;
        p.cable_speed = 5.0f;
        p.grouping_distance = 100.0f;
        p.fixed_cables = {{0.25f, 20.2f}};
        p.moving_cable = std::pair{4.35f, 20.0f};
        p.end_pole_height_scale = 0.5f;
        break;
    case E::Lift_ElLedning0:
        p.cable_speed = 1.0f;
        p.grouping_distance = 100.0f;
        p.fixed_cables = {{0.2f, 13.0f}};
        p.end_pole_height_scale = 1.0f;
        break;
    case E::Lift_ElLedning1:
        p.cable_speed = 1.0f;
        p.grouping_distance = 100.0f;
        p.fixed_cables = {{0.58f, 15.21f}, {1.43f, 15.21f}};
        p.end_pole_height_scale = 1.0f;
        break;
    case E::Lift_Transport0:
        p.cabin_spacing = 200.0f;
        p.cable_speed = 8.0f;
        p.grouping_distance = 200.0f;
        p.fixed_cables = {{2.0f, 15.3f}};
        p.moving_cable = std::pair{2.0f, 15.0f};
        p.end_pole_height_scale = 0.75f;
        break;
    case E::Lift_Sitt0:
    case E::Lift_Sitt2:
    case E::Lift_Sitt3:
        p.cabin_spacing = 25.0f;
        p.cable_speed = 5.0f;
        p.grouping_distance = 100.0f;
        p.fixed_cables = {{2.76f, 15.0f}};
        p.moving_cable = std::pair{2.59f, 14.4f};
        p.end_pole_height_scale = 0.5f;
        break;
    case E::Lift_Sitt1:
        p.cabin_spacing = 25.0f;
        p.cable_speed = 5.0f;
        p.grouping_distance = 100.0f;
        p.fixed_cables = {{1.38f, 16.08f}};
        p.moving_cable = std::pair{3.67f, 14.8f};
        p.end_pole_height_scale = 0.5f;
        break;
    default:
        break;
    }
    return p;
}

std::vector<V3> MakeCableSpan(V3 const& a, V3 const& b) {
    // Longer spans hang deeper: 60 m between a and b gives (60 - 15) / 15 + 0.5 = 3.5 m.
    float const sag = (math::length(a - b) - 15.0f) / 15.0f + 0.5f;
    std::vector<V3> points;
    points.reserve(kSpanPoints);
    for (int i = 0; i < kSpanPoints; ++i) {
        // The factor is 1 / 29, so the 30 points run from a at h = 0 to b at h = 1, and
        // neighbouring spans meet at the pole.
        float const h = static_cast<float>(i) * 0.03448276f;
        V3 p = a + (b - a) * h;
        // The added pi makes the sine negative between the ends, which pulls the cable below the
        // straight line; at both ends the term vanishes.
        p.z = a.z + h * (b.z - a.z) + std::sin(std::numbers::pi_v<float> * h + std::numbers::pi_v<float>) * sag;
        points.push_back(p);
    }
    return points;
}

// Lays the parts in the order of travel: out from the first pole to the last, round the last, back
// again and round the first. Each part begins where the one before it ended, and the last ends
// where the first began. n poles give 2n parts: three poles make two spans, a turn, two spans and
// a turn. A single pole gives just the two turns.
std::vector<LiftCablePart> MakeCableLoop(std::vector<LiftPole> const& poles, float half_width, float height) {
    std::vector<LiftCablePart> parts;
    if (poles.empty())
        return parts;
    std::size_t const n = poles.size();
    V3 const out_side{-half_width, 0.0f, height};
    V3 const back_side{half_width, 0.0f, height};
    for (std::size_t k = 0; k + 1 < n; ++k) {
        LiftCablePart part;
        part.points = MakeCableSpan(math::transform_point(poles[k].model, out_side),
                                    math::transform_point(poles[k + 1].model, out_side));
        parts.push_back(std::move(part));
    }
    float const half_pi = std::numbers::pi_v<float> * 0.5f;
    // From -pi / 2 to pi / 2 the turn goes from x = -half_width, where the outward spans end, over
    // y = +half_width to x = +half_width, where the way back starts.
    parts.push_back(TurnPart(poles[n - 1].model, half_width, height, -half_pi, 0.22439948f));
    // The decrement inside the test lets the unsigned index run from n - 2 down to 0 without
    // wrapping into the loop body.
    for (std::size_t k = n - 1; k-- > 0;) {
        LiftCablePart part;
        part.points = MakeCableSpan(math::transform_point(poles[k + 1].model, back_side),
                                    math::transform_point(poles[k].model, back_side));
        parts.push_back(std::move(part));
    }
    // The other half circle, from pi / 2 to 3 pi / 2, passes y = -half_width and closes the loop
    // on the outward side.
    parts.push_back(TurnPart(poles[0].model, half_width, height, half_pi, 0.22439946f));

    // Start distances run on over the whole loop, so the last part's start plus its length is the
    // loop's length. They can only be set once the parts are in their final order.
    float start = 0.0f;
    for (LiftCablePart& part : parts) {
        MeasurePart(part);
        part.start_distance = start;
        start += part.length.value_or(0.0f);
    }
    return parts;
}

// Gives two vertices for each point: the point itself and one shifted 0.15 to the left of the
// cable's horizontal direction. The shift has no z, so the strip lies flat across the cable even
// on a steep span. The last point has no successor and takes the direction of the segment before
// it.
std::vector<V3> MakeCableStrip(LiftCablePart const& part) {
    std::vector<V3> strip;
    std::size_t const n = part.points.size();
    strip.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        V3 const& p = part.points[i];
        math::Vec2<float> d{};
        if (i + 1 < n)
            d = {part.points[i + 1].x - p.x, part.points[i + 1].y - p.y};
        else if (i > 0)
            d = {p.x - part.points[i - 1].x, p.y - part.points[i - 1].y};
        // Used when neighbouring points share the same x and y, where no sideways direction can be
        // worked out.
        V3 offset{0.0f, kStripWidth, 0.0f};
        float const len_sq = math::dot(d, d);
        if (len_sq > math::zero_length_sq)
            offset = V3{-d.y, d.x, 0.0f} * (kStripWidth / std::sqrt(len_sq));
        strip.push_back(p);
        strip.push_back(p + offset);
    }
    return strip;
}

// Leans each pole between the ground normal (f = 0) and straight up (f = 1). Power line poles stay
// closer to upright: r = 0.5 gives f = 0.9 for them and 0.5 for other lifts.
std::vector<V3> MakePoleUpVectors(lift_ground_sampler_t const& ground, bool power_line, std::vector<V3> const& points) {
    std::vector<V3> ups;
    ups.reserve(points.size());
    for (V3 const& p : points) {
        V3 const n = ground({p.x, p.y}).second;
        // The index comes from the position, not from a running sequence, so a pole's lean does
        // not depend on the order in which poles or lifts are built. The mask keeps the index
        // below 65536.
        float const r = RandomFloatAt(PoleHash(p.x, p.y) & 0xFFFFu);
        float const f = power_line ? r * 0.2f + 0.8f : r * 0.5f + 0.25f;
        V3 const v = n + (kUp - n) * f;
        ups.push_back(v / math::length(v));
    }
    if (!ups.empty()) {
        // The stations stand nearly upright.
        ups.front() = ups.front() + (kUp - ups.front()) * 0.95f;
        ups.back() = ups.back() + (kUp - ups.back()) * 0.95f;
    }
    return ups;
}

// Appends the strips to cable_vertices without clearing it, so several lifts can share one buffer;
// each part's first_vertex counts from the start of that buffer.
LiftEntityData MakeLiftEntityData(ns_sceneinfo_types::LiftInfo const& lift, lift_ground_sampler_t const& ground,
                                  cable_vertex_buffer_t& cable_vertices) {
    auto const subtype = static_cast<EGameItemSub>(lift.subtype_);
    auto const subtype_u32 = static_cast<std::uint32_t>(lift.subtype_);
    std::vector<V3> const& points = lift.linear_curve_;
    std::size_t const n = points.size();

    LiftEntityData data;
    data.subtype = subtype_u32;
    for (std::size_t i = 0; i < n; ++i) {
        LiftPole pole;
        pole.is_first = i == 0;
        pole.is_last = i + 1 == n;
        pole.position = points[i];
        pole.subtype = subtype_u32;
        data.poles.push_back(pole);
    }
    LiftTypeParams const params = GetLiftTypeParams(subtype);
    std::vector<V3> const ups = MakePoleUpVectors(ground, IsPowerLine(subtype), points);

    for (std::size_t i = 0; i < n; ++i) {
        LiftPole& pole = data.poles[i];
        pole.up = ups[i];
        // Runs from the previous point to the next, so a pole at a bend faces midway between its
        // two spans. At the ends the missing neighbour is replaced by the point itself, and a lift
        // of one point keeps the default d.
        V3 const along = points[std::min(i + 1, n - 1)] - points[i > 0 ? i - 1 : 0];
        V3 d{0.0f, 1.0f, 0.0f};
        if (math::length_sq(along) > math::zero_length_sq) {
            V3 const flat{along.x, along.y, 0.0f};
            d = flat / math::length(flat);
        }
        // The poles next to the stations get half of the stations' change in height: a station
        // scale of 0.5 gives them 0.75. In a lift of three poles the middle one is such a
        // neighbour.
        float height_scale = 1.0f;
        if (i == 0 || i + 1 == n)
            height_scale = params.end_pole_height_scale;
        else if (i == 1 || i + 2 == n)
            height_scale = (params.end_pole_height_scale - 1.0f) * 0.5f + 1.0f;
        // The scale sits outside the rotations, so it shortens the pole along world z, not along
        // its leaning axis. The cables use this model too, so they come down with a shortened
        // station.
        pole.model = math::mat4_mul(
            math::mat4_mul(math::mat4_translation(pole.position), math::mat4_scaling({1.0f, 1.0f, height_scale})),
            math::mat4_mul(math::rotation_between(kUp, pole.up), math::rotation_between({0.0f, 1.0f, 0.0f}, d)));
        pole.normal = NormalMatrix(pole.model);
    }

    // The cables run in the frame the poles stand in. The top station's model is turned round to face
    // down the line afterwards; the cables keep the unturned frame so that they stay on their sides
    // and the top wheel's half circle bulges beyond the station.
    std::vector<LiftPole> const cable_frames = data.poles;
    if (n > 0) {
        LiftPole& last = data.poles.back();
        math::Mat4 const half_turn{{-1.0f, 8.74e-8f, 0.0f, 0.0f,   //
                                    -8.74e-8f, -1.0f, 0.0f, 0.0f,  //
                                    0.0f, 0.0f, 1.0f, 0.0f,        //
                                    0.0f, 0.0f, 0.0f, 1.0f}};
        last.model = math::mat4_mul(last.model, half_turn);
        // The normal matrix is derived from the model and has to be made again after the turn.
        last.normal = NormalMatrix(last.model);
    }

    if (params.moving_cable) {
        data.moving_cable = MakeCableLoop(cable_frames, params.moving_cable->first, params.moving_cable->second);
        // By reference, since AppendStrip writes the vertex range into the part that is kept.
        for (LiftCablePart& part : data.moving_cable)
            AppendStrip(part, subtype_u32, cable_vertices);
        if (!data.moving_cable.empty()) {
            // The cabins below are spread over this length, so the moving cable has to be built
            // before them.
            LiftCablePart const& tail = data.moving_cable.back();
            data.loop_length = tail.start_distance + tail.length.value_or(0.0f);
        }
    }
    for (auto const& [half_width, height] : params.fixed_cables) {
        // Each loop starts again at distance 0, so with more than one fixed cable the start
        // distances in fixed_cables do not run on through the list. The strip is made before the
        // move takes the part's points away.
        for (LiftCablePart& part : MakeCableLoop(cable_frames, half_width, height)) {
            AppendStrip(part, subtype_u32, cable_vertices);
            data.fixed_cables.push_back(std::move(part));
        }
    }

    if (params.cabin_spacing) {
        // Rounding down keeps the cabins at least the spacing apart, and the remainder is shared
        // out: a loop of 1030 m at 25 m gives 41 cabins about 25.1 m apart. A loop shorter than
        // the spacing still gets one. No cabin lands on loop_length itself, which is the same
        // place as distance 0.
        auto const count = static_cast<std::size_t>(
            std::max(1.0f, std::floor(data.loop_length / *params.cabin_spacing)));
        for (std::size_t k = 0; k < count; ++k)
            data.cabin_distances.push_back(static_cast<float>(k) * data.loop_length / static_cast<float>(count));
    }
    return data;
}

// Finds the part and then the segment that hold cabin.loop_distance. The indices left by the
// previous call are where both searches begin, so a cabin that moved a little is found at once;
// they affect the speed and which side of a shared end is chosen. The caller must keep the
// returned cabin for this and for the heading to carry on. Without parts the cabin comes back
// unchanged.
LiftCabin PlaceCabinOnCable(std::vector<LiftCablePart> const& parts, LiftCabin cabin) {
    if (parts.empty())
        return cabin;
    float const distance = cabin.loop_distance;
    std::size_t const part_count = parts.size();
    // Stays 0 when no part holds the distance, so a distance past the loop's end is measured
    // against the first part.
    std::size_t part_index = 0;
    for (std::size_t k = 0; k < part_count; ++k) {
        std::size_t const i = (cabin.part_index + k) % part_count;
        LiftCablePart const& part = parts[i];
        float const start = part.start_distance;
        if (start <= distance && distance <= start + part.length.value_or(0.0f)) {
            part_index = i;
            break;
        }
    }
    LiftCablePart const& part = parts[part_index];
    float const last_length = part.cumulative_lengths.empty() ? 0.0f : part.cumulative_lengths.back();
    // The cap keeps d within the measured lengths, for instance when rounding puts the distance
    // just past the part's last point.
    float const d = std::min(distance - part.start_distance, last_length);

    std::size_t const point_count = part.points.size();
    std::optional<std::size_t> segment;
    for (std::size_t k = 0; k < point_count; ++k) {
        std::size_t const e = (cabin.point_index + k) % point_count;
        std::size_t const next = (e + 1) % point_count;
        // The pair that wraps from the last point to the first can match only in a part of no
        // length, because the running lengths start at 0 and never fall.
        if (part.cumulative_lengths[e] <= d && d <= part.cumulative_lengths[next]) {
            segment = e;
            break;
        }
    }

    cabin.part_index = part_index;
    cabin.part_distance = d;
    if (segment) {
        std::size_t const e = *segment;
        std::size_t const next = (e + 1) % point_count;
        V3 const& a = part.points[e];
        V3 const& b = part.points[next];
        float const c0 = part.cumulative_lengths[e];
        float const span = part.cumulative_lengths[next] - c0;
        // With running lengths of 10 and 14 and d = 11, t is 0.25. Points that coincide have no
        // span and give t = 0 instead of a division by zero.
        float const t = span > 0.0f ? (d - c0) / span : 0.0f;
        cabin.point_index = e;
        cabin.position = a + (b - a) * t;
        // Points against the direction of travel, from the later point to the earlier.
        V3 const back = a - b;
        V3 dir{0.0f, 1.0f, 0.0f};
        if (math::length_sq(back) > math::zero_length_sq)
            dir = back / math::length(back);
        // The fourth component is 1 when a segment was found and 0 in the branch below.
        cabin.direction = {dir.x, dir.y, dir.z, 1.0f};
    } else {
        cabin.point_index = 0;
        cabin.position = {};
        cabin.direction = {0.0f, 1.0f, 0.0f, 0.0f};
    }

    constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;
    // The direction points backwards, so half a turn is added to get the angle of travel.
    float const target = std::atan2(cabin.direction.y, cabin.direction.x) + std::numbers::pi_v<float>;
    float const delta = std::fmod(target - cabin.heading, two_pi);
    // Takes a tenth of the shorter way round at each call, so the heading eases in and its pace
    // follows the call rate. For delta = 1.5 pi the inner term is pi - 1.5 pi = -0.5 pi, and the
    // heading turns back by 0.05 pi instead of going the long way.
    cabin.heading += 0.1f * (std::fmod(2.0f * delta, two_pi) - delta);
    return cabin;
}

// Each name is put together on the first request and kept. Map nodes do not move when others are
// added, so the returned reference stays valid after the lock is released.
std::string const& GetLiftCabinMeshName(EGameItemSub subtype) {
    static std::mutex mutex;
    static std::map<EGameItemSub, std::string> names;
    std::lock_guard const lock(mutex);
    auto [it, inserted] = names.try_emplace(subtype);
    if (inserted)
        it->second = "LiftCabin_" + GetEntityTypeNames().at(to_index(subtype));
    return it->second;
}

}  // namespace game::ns_liftutil
