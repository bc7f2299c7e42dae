/*
 * Turns a scene's avalanche definitions and snow-slide items into pending entities, each a
 * subtype, a box and a payload. Avalanches come first, in definition order, then the triggers in
 * item order. Both makers return nothing for a definition they reject, so one bad entry costs only
 * itself and the rest of the scene still loads.
 */
#include "game_src/world/snow_slide_data.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game_src/scene/game_item.h"
#include "game_src/scene/scene_info.h"
#include "math_src/bounds.h"
#include "util_src/log.h"
#include "util_src/string_util.h"

namespace game {
namespace {

constexpr float kDefaultKmh = 50.0f;
constexpr float kMaxKmh = 200.0f;
constexpr float kMinKmh = 10.0f;
constexpr float kTriggerBoxHalf = 5.0f;  // metres around the trigger's position

std::optional<pending_entity_t> MakeAvalanche(ns_sceneinfo_types::AvalancheInfo const& def, std::size_t index) {
    if (def.path_.empty() || def.triggers_.empty()) {
        LOG_W << "avalanche" << index << "has" << def.path_.size() << "start points and" << def.triggers_.size()
              << "triggers: skipped";
        return std::nullopt;
    }
    auto data = std::make_unique<ns_entitydata::AvalancheData>();
    data->sources = def.path_;
    // Trigger spheres without a positive radius are dropped one by one; the avalanche is given up
    // only when none is left.
    for (math::Vec4<float> const& t : def.triggers_)
        if (t.w > 0.0f)
            data->triggers.push_back({.centre = {t.x, t.y, t.z}, .radius = t.w});
    if (data->triggers.empty()) {
        LOG_W << "avalanche" << index << "has no trigger of any radius: skipped";
        return std::nullopt;
    }
    // The front starts as a copy of the start line, which gives it one point per source in the
    // same order.
    data->front = data->sources;
    return pending_entity_t{.subtype_ = EGameItemSub::Particles_AvalancheProxy0,
                            .box_ = math::make_bounds_sphere(def.path_),
                            .data_ = std::move(data)};
}

std::optional<pending_entity_t> MakeTrigger(GameItem const& item) {
    // The mean of the three scales: 3, 6 and 9 give a radius of 6 m.
    float const radius = (item.scale_.x + item.scale_.y + item.scale_.z) / 3.0f;
    math::Vec3<float> const position = item.placed();
    // Written as a negated comparison so that a NaN radius is rejected too.
    if (!(radius > 0.0f)) {
        LOG_W << "snow-slide trigger at" << position.x << position.y << "has no radius: skipped";
        return std::nullopt;
    }
    float const speed = SnowSlideSpeedOfText(item.text_);
    // The sine and cosine bring the rotation into one turn, then a quarter turn is added, so the
    // slide runs along the item's local y axis: rotation 0 heads along +y, a quarter turn along
    // -x.
    float const angle = std::atan2(std::sin(item.rot_z_), std::cos(item.rot_z_)) + std::numbers::pi_v<float> / 2.0f;
    auto data = std::make_unique<ns_entitydata::SnowSlideData>();
    data->position = position;
    data->radius = radius;
    data->slide = {std::cos(angle) * speed, std::sin(angle) * speed};
    // Whole m/s: the default 50 km/h is 13.89 m/s and is stored as 14.
    data->slide_kind = static_cast<std::int32_t>(std::lround(speed));
    math::Vec3<float> const half{kTriggerBoxHalf, kTriggerBoxHalf, kTriggerBoxHalf};
    return pending_entity_t{.subtype_ = EGameItemSub::Particles_SnowSlideTrigger0,
                            .box_ = math::box_from_min_max(position - half, position + half),
                            .data_ = std::move(data)};
}

}  // namespace

float SnowSlideSpeedOfText(std::string const& text) {
    std::optional<float> const parsed = util::stof_opt(text);
    // The finite check keeps NaN and infinity out of the clamps. "300" becomes 200 km/h (55.6
    // m/s), "5" and negative numbers become 10 km/h (2.8 m/s).
    float const kmh = std::min(parsed && std::isfinite(*parsed) ? *parsed : kDefaultKmh, kMaxKmh);
    return (kmh < kMinKmh ? kMinKmh : kmh) / 3.6f;
}

std::vector<pending_entity_t> MakeSnowSlideEntities(std::span<GameItem const> items, ns_scene::SceneInfo const* info) {
    std::vector<pending_entity_t> out;
    if (info != nullptr)
        for (std::size_t i = 0; i < info->avalanches_.size(); ++i)
            if (std::optional<pending_entity_t> e = MakeAvalanche(info->avalanches_[i], i))
                out.push_back(std::move(*e));
    for (GameItem const& item : items)
        if (item.subtype_ == EGameItemSub::Particles_SnowSlideTrigger0)
            if (std::optional<pending_entity_t> e = MakeTrigger(item))
                out.push_back(std::move(*e));
    return out;
}

}  // namespace game
