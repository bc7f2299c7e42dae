// The play lists of a demo mountain (lifts, challenges, ski passes, star groups, info texts, restart
// points): their description lines and the scene info records made from them.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <sstream>
#include <stdexcept>

#include "game_src/scene/entity_subtypes.h"
#include "math_src/polyline.h"
#include "mountain/line_reader.h"
#include "mountain/mountain.h"

namespace mountain {
namespace {

using V2 = math::Vec2<float>;
using V3 = math::Vec3<float>;

template <typename T>
T& last_of(std::vector<T>& list, line_reader const& line, char const* key, char const* owner) {
    if (list.empty())
        line.fail(std::string(key) + " before any " + owner);
    return list.back();
}

std::u32string widen(std::string const& s) {
    std::u32string w;
    for (char c : s)
        w.push_back(static_cast<unsigned char>(c));
    return w;
}

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

V3 on_ground(model_t const& m, V2 p, float above = 0.0f) {
    return {p.x, p.y, HeightAt(m, p) + above};
}

game::EGameItemSub sub_of(std::string const& name) {
    return *game::FindEntityTypeByName(name);  // checked when the line was read
}

// The lift's pole stands between the ground normal and the vertical; the end stations nearly upright.
std::vector<V3> up_vectors(model_t const& m, std::vector<V3> const& poles) {
    constexpr float e = 1.0f;
    V3 const up{0.0f, 0.0f, 1.0f};
    std::vector<V3> ups;
    for (V3 const& p : poles) {
        float const gx = (HeightAt(m, {p.x + e, p.y}) - HeightAt(m, {p.x - e, p.y})) / (2.0f * e);
        float const gy = (HeightAt(m, {p.x, p.y + e}) - HeightAt(m, {p.x, p.y - e})) / (2.0f * e);
        V3 n{-gx, -gy, 1.0f};
        n = n / math::length(n);
        V3 const v = n + (up - n) * 0.5f;
        ups.push_back(v / math::length(v));
    }
    for (V3* end : {&ups.front(), &ups.back()})
        *end = *end + (up - *end) * 0.95f;
    return ups;
}

game::ns_sceneinfo_types::LiftInfo make_lift(model_t const& m, lift_desc_t const& d) {
    game::ns_sceneinfo_types::LiftInfo l;
    for (V2 const& p : d.poles)
        l.linear_curve_.push_back(on_ground(m, p));
    std::vector<V3> const once = math::polyline_smooth3(l.linear_curve_);
    std::vector<V3> const finer = math::polyline_subdivide(once, 1);
    l.smooth_curve_ = math::polyline_smooth3(finer);
    l.up_vectors_ = up_vectors(m, l.linear_curve_);
    l.subtype_ = static_cast<std::int32_t>(sub_of(d.subtype));
    l.required_skipasses_ = d.required_skipasses;
    l.name_ = d.name;
    l.name_u32_ = widen(d.name);
    l.text_ = d.name;
    return l;
}

// Kind (1 gates, 2 timed tricks, 3 gates with tricks, 4 distance, 5 various, 6 drop) and trial flag
// from the pole sub-type's name.
std::pair<std::uint8_t, bool> challenge_kind(std::string const& subtype) {
    auto has = [&](char const* part) { return subtype.find(part) != std::string::npos; };
    bool const trial = has("_Trial");
    if (has("GateTrick"))
        return {3, trial};
    if (has("TimeTrick"))
        return {2, trial};
    if (has("Distance"))
        return {4, trial};
    if (has("Various"))
        return {5, trial};
    if (has("Drop"))
        return {6, trial};
    if (has("Gate") || has("Invincible") || has("TopToBottom"))
        return {1, trial};
    return {0, trial};
}

game::ChallengeInfo make_challenge(model_t const& m, challenge_desc_t const& d) {
    game::ChallengeInfo c;
    for (gate_desc_t const& g : d.gates)
        c.beamlight_gates_.push_back({on_ground(m, g.a), on_ground(m, g.b)});
    c.gates_ = c.beamlight_gates_;
    auto const [kind, trial] = challenge_kind(d.subtype);
    c.kind_ = c.kind2_ = kind;
    c.param_ = c.param2_ = d.param;
    c.subtype_ = static_cast<std::int32_t>(sub_of(d.subtype));
    c.is_trial_ = trial ? 1 : 0;
    c.required_skipasses_ = trial ? 0 : d.required_skipasses;
    c.thresholds_.assign(d.thresholds.begin(), d.thresholds.end());
    if (kind >= 2)
        c.time_limit_ = d.time_limit >= 5.0f ? d.time_limit : 20.0f;
    std::string bare;
    for (std::size_t i = 0; i < d.name.size(); ++i) {
        if (d.name[i] == '(') {
            std::size_t const close = d.name.find(')', i);
            i = close == std::string::npos ? d.name.size() : close;
            continue;
        }
        bare.push_back(d.name[i]);
    }
    std::size_t const first = bare.find_first_not_of(' ');
    std::size_t const last = bare.find_last_not_of(' ');
    c.name_ = first == std::string::npos ? std::string() : bare.substr(first, last - first + 1);
    c.name_u32_ = widen(c.name_);
    c.text_ = d.name;
    c.reference_speed_ = 13.888889f;
    std::string const lowered = lower(d.name);
    char const* const levels[] = {"(easy)", "(intermediate)", "(hard)", "(expert)"};
    for (int i = 0; i < 4; ++i) {
        if (lowered.find(levels[i]) != std::string::npos) {
            c.difficulty_ = i + 1;
            break;
        }
    }
    return c;
}

}  // namespace

bool ParsePlayListLine(std::string const& key, std::string const& rest, std::string const& where,
                       play_lists_t& play) {
    line_reader r(rest, where);
    if (key == "lift") {
        lift_desc_t l;
        l.subtype = r.subtype(game::EGameItemBaseType::Lift, "lift");
        l.required_skipasses = static_cast<std::int32_t>(r.number());
        l.name = r.name();
        play.lifts.push_back(l);
    } else if (key == "pole") {
        last_of(play.lifts, r, "pole", "lift").poles.push_back(r.point());
    } else if (key == "challenge") {
        challenge_desc_t c;
        c.subtype = r.subtype(game::EGameItemBaseType::SlalomPole, "slalom pole");
        c.param = static_cast<std::uint8_t>(r.number());
        c.required_skipasses = static_cast<std::int32_t>(r.number());
        c.time_limit = r.number();
        c.name = r.name();
        play.challenges.push_back(c);
    } else if (key == "thresholds") {
        challenge_desc_t& c = last_of(play.challenges, r, "thresholds", "challenge");
        std::istringstream values(rest);
        c.thresholds.clear();
        for (float v = 0.0f; values >> v;)
            c.thresholds.push_back(v);
        if (c.thresholds.size() > 4)
            r.fail("a challenge has at most four thresholds");
    } else if (key == "gate") {
        challenge_desc_t& c = last_of(play.challenges, r, "gate", "challenge");
        gate_desc_t g;
        g.a = r.point();
        g.b = r.point();
        c.gates.push_back(g);
    } else if (key == "skipass") {
        skipass_desc_t s;
        s.at = r.point();
        s.name = r.name();
        play.skipasses.push_back(s);
    } else if (key == "stargroup") {
        play.stargroups.push_back({.name = r.name()});
    } else if (key == "star") {
        last_of(play.stargroups, r, "star", "stargroup").stars.push_back(r.point());
    } else if (key == "infotext") {
        infotext_desc_t t;
        t.id = r.word();
        t.at = r.point();
        t.radius = r.number();
        t.text = r.name();
        play.infotexts.push_back(t);
    } else if (key == "restart") {
        restart_desc_t s;
        s.at = r.point();
        s.facing_degrees = r.number();
        play.restarts.push_back(s);
    } else {
        return false;
    }
    return true;
}

void AddPlayLists(model_t const& m, game::ns_scene::SceneInfo& info) {
    play_lists_t const& p = m.play;
    for (lift_desc_t const& d : p.lifts) {
        if (d.poles.size() < 2)
            throw std::runtime_error(m.name + ": lift " + d.name + " needs at least two poles");
        info.lifts_.push_back(make_lift(m, d));
        // Lifts are seen from above around their bottom station.
        V3 const bottom = info.lifts_.back().linear_curve_.front();
        info.topdown_camera_zones_.push_back({bottom.x, bottom.y, bottom.z, 20.0f});
    }
    for (challenge_desc_t const& d : p.challenges) {
        if (d.gates.size() < 2)
            throw std::runtime_error(m.name + ": challenge " + d.name + " needs at least two gates");
        info.challenges_.push_back(make_challenge(m, d));
    }
    for (skipass_desc_t const& d : p.skipasses)
        info.skipasses_.push_back({.pos_ = on_ground(m, d.at, 1.0f),
                                   .warp_ = game::RestartPosition{d.at, {0.0f, -1.0f}},
                                   .name_ = d.name,
                                   .text_ = d.name});
    for (stargroup_desc_t const& d : p.stargroups) {
        game::ns_sceneinfo_types::StarGroupInfo g{
            .name_ = d.name, .name_u32_ = widen(d.name), .text_ = d.name};
        for (V2 const& s : d.stars) {
            V3 const at = on_ground(m, s, 1.5f);
            g.stars_.push_back({at.x, at.y, at.z, 1.0f});
        }
        info.stargroups_.push_back(std::move(g));
    }
    for (infotext_desc_t const& d : p.infotexts) {
        V3 const at = on_ground(m, d.at);
        info.infotexts_.push_back({.id_ = d.id, .text_ = d.text, .sphere_ = {at.x, at.y, at.z, d.radius}});
    }
    for (restart_desc_t const& d : p.restarts) {
        V3 const at = on_ground(m, d.at);
        info.event_spots_.push_back(
            {at.x, at.y, at.z, d.facing_degrees * std::numbers::pi_v<float> / 180.0f});
    }
}

}  // namespace mountain
