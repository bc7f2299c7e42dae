// The play lists of a demo mountain (lifts, challenges, ski passes, star groups, info texts, restart
// points): their description lines and the placed items they become. The game's scene-info builder
// makes the lifts, challenges and collectables from these items, as it does for any editor scene.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>
#include <stdexcept>

#include "game_src/scene/entity_subtypes.h"
#include "mountain/line_reader.h"
#include "mountain/mountain.h"
#include "util_src/string_util.h"

namespace mountain {
namespace {

using V2 = math::Vec2<float>;

// A detail line such as pole, gate, star or avalanche_trigger names no owner, so it joins the
// entry opened last, which makes line order in the description matter. Calling back() on an empty
// vector is undefined, so the fail call must not return. The reference holds only until the next
// push_back into the same list.
template <typename T>
T& last_of(std::vector<T>& list, line_reader const& line, char const* key, char const* owner) {
    if (list.empty())
        line.fail(std::string(key) + " before any " + owner);
    return list.back();
}

// The terrain height goes into pos_ and the extra lift into offset_, so pos_ stays on the ground.
// The lookup result is dereferenced without a test. Names spelled out in PlayListItems never pass
// through a description line, so those must exist in the entity table.
game::GameItem on_ground(model_t const& m, std::string const& subtype, V2 at, float above = 0.0f) {
    game::GameItem item;
    item.subtype_ = *game::FindEntityTypeByName(subtype);  // checked when the line was read
    item.pos_ = {at.x, at.y, HeightAt(m, at)};
    item.offset_ = {0.0f, 0.0f, above};
    return item;
}

float radians(float degrees) {
    return degrees * std::numbers::pi_v<float> / 180.0f;
}

// One item per pole; the top pole carries the lift's name and the ski passes it needs (the builder
// names a lift after the highest named item standing on its poles).
void add_lift(model_t const& m, lift_desc_t const& d, std::vector<game::GameItem>& items) {
    // The poles arrive on lines after the lift's own, so their number is known only once the whole
    // description is read.
    if (d.poles.size() < 2)
        throw std::runtime_error(m.name + ": lift " + d.name + " needs at least two poles");
    for (std::size_t i = 0; i < d.poles.size(); ++i) {
        game::GameItem pole = on_ground(m, d.subtype, d.poles[i]);
        // The last pole listed counts as the top one, so a description lists poles from the bottom
        // up: of three poles, index 2 gets the name and passes. CheckPlayLists reports a lift
        // whose name did not come through.
        if (i + 1 == d.poles.size()) {
            pole.text_ = d.name;
            pole.ints_[0] = d.required_skipasses;
        }
        items.push_back(std::move(pole));
    }
}

// Two slalom poles per gate; the first pole of the start gate carries the challenge's settings:
// name, sub-kind, ski passes, time limit and thresholds.
void add_challenge(model_t const& m, challenge_desc_t const& d, std::vector<game::GameItem>& items) {
    if (d.gates.size() < 2)
        throw std::runtime_error(m.name + ": challenge " + d.name + " needs at least two gates");
    for (std::size_t i = 0; i < d.gates.size(); ++i) {
        game::GameItem a = on_ground(m, d.subtype, d.gates[i].a);
        // Every other pole keeps the default settings, so the order of the gates, and of the two
        // ends within the first gate, decides which pole carries them.
        if (i == 0) {
            a.text_ = d.name;
            a.int_param_ = d.param;
            a.ints_[0] = d.required_skipasses;
            // The limit is stored as a whole number, with halves rounded away from zero: 42.5
            // becomes 43.
            a.ints_[5] = static_cast<std::int32_t>(std::lround(d.time_limit));
            a.values_.assign(d.thresholds.begin(), d.thresholds.end());
        }
        items.push_back(std::move(a));
        items.push_back(on_ground(m, d.subtype, d.gates[i].b));
    }
}

}  // namespace

// The reader hands out fields from left to right, so the order of the calls in each branch is the
// order of the fields on the line. An unknown key returns false and changes nothing, which leaves
// the caller to decide what it means. Lines that open an entry push it only after its fields are
// read, so a throwing read adds no half-filled entry.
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
        // The cast does not check its range, so the number must fit 0 to 255.
        c.param = static_cast<std::uint8_t>(r.number());
        c.required_skipasses = static_cast<std::int32_t>(r.number());
        c.time_limit = r.number();
        c.name = r.name();
        play.challenges.push_back(c);
    } else if (key == "thresholds") {
        challenge_desc_t& c = last_of(play.challenges, r, "thresholds", "challenge");
        // The count varies, so the values are read from the raw text and not through the line
        // reader. Reading ends at the first token that is not a number. A second thresholds line
        // for the same challenge replaces the first one's values.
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
    } else if (key == "snowslide") {
        snowslide_desc_t s;
        s.at = r.point();
        s.radius = r.number();
        s.heading_degrees = r.number();
        s.kmh = r.number();
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // values.
        if (!(s.radius > 0.0f))
            r.fail("a snow slide's radius must be positive");
        play.snowslides.push_back(s);
    } else if (key == "avalanche") {
        avalanche_desc_t a;
        a.from = r.point();
        a.to = r.point();
        if (!(math::length(a.to - a.from) > 0.0f))
            r.fail("an avalanche's start line needs two different ends");
        play.avalanches.push_back(a);
    } else if (key == "avalanche_trigger") {
        avalanche_desc_t& a = last_of(play.avalanches, r, "avalanche_trigger", "avalanche");
        math::Vec2<float> const at = r.point();
        float const radius = r.number();
        if (!(radius > 0.0f))
            r.fail("an avalanche trigger's radius must be positive");
        // The third component holds the radius, not a height; PlayListItems takes it back out as
        // the trigger's scale.
        a.triggers.push_back({at.x, at.y, radius});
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

// Needs the finished terrain, since each item takes its height from it. Throws when a lift has
// fewer than two poles or a challenge fewer than two gates.
std::vector<game::GameItem> PlayListItems(model_t const& m) {
    play_lists_t const& p = m.play;
    std::vector<game::GameItem> items;
    for (lift_desc_t const& d : p.lifts)
        add_lift(m, d, items);
    for (challenge_desc_t const& d : p.challenges)
        add_challenge(m, d, items);
    for (skipass_desc_t const& d : p.skipasses) {
        game::GameItem pass = on_ground(m, "Various_Star0", d.at, 1.0f);
        pass.text_ = d.name;
        items.push_back(std::move(pass));
    }
    for (stargroup_desc_t const& d : p.stargroups) {
        for (std::size_t i = 0; i < d.stars.size(); ++i) {
            game::GameItem star = on_ground(m, "Various_StarGroup0", d.stars[i], 1.5f);
            // Only the first star names the group. A group without stars yields no items, so its
            // name is lost here.
            if (i == 0)
                star.text_ = d.name;
            items.push_back(std::move(star));
        }
    }
    for (infotext_desc_t const& d : p.infotexts) {
        game::GameItem text = on_ground(m, "Various_InfoText0", d.at);
        // The radius travels as the item's scale, the same on all three axes; snow slides and
        // avalanche triggers do likewise.
        text.scale_ = {d.radius, d.radius, d.radius};
        text.text_ = d.text;
        items.push_back(std::move(text));
    }
    for (snowslide_desc_t const& d : p.snowslides) {
        // The slide runs a quarter turn left of the item's rotation.
        game::GameItem slide = on_ground(m, "Particles_SnowSlideTrigger0", d.at);
        slide.scale_ = {d.radius, d.radius, d.radius};
        // A heading of 90 degrees gives rotation 0, and a heading of 0 gives minus a quarter turn,
        // about -1.571 radians.
        slide.rot_z_ = radians(d.heading_degrees - 90.0f);
        // The speed travels in the text field as whole km/h: 49.6 becomes "50".
        slide.text_ = std::to_string(static_cast<int>(std::lround(d.kmh)));
        items.push_back(std::move(slide));
    }
    for (avalanche_desc_t const& d : p.avalanches) {
        // Start points at most 5 m apart, so the builder chains them into one line.
        int const gaps = std::max(1, static_cast<int>(std::ceil(math::length(d.to - d.from) / 5.0f)));
        // Both ends are included, so there is one point more than there are gaps. A 12 m line has
        // ceil(12 / 5) = 3 gaps and four points 4 m apart. The length is measured on the map,
        // without the height difference.
        for (int k = 0; k <= gaps; ++k)
            items.push_back(
                on_ground(m, "Particles_Avalanche0", math::lerp(d.from, d.to, static_cast<float>(k) / gaps)));
        for (math::Vec3<float> const& t : d.triggers) {
            game::GameItem trigger = on_ground(m, "Particles_AvalancheTrigger", {t.x, t.y});
            trigger.scale_ = {t.z, t.z, t.z};
            items.push_back(std::move(trigger));
        }
    }
    for (restart_desc_t const& d : p.restarts) {
        // An event spot faces a quarter turn left of its rotation.
        game::GameItem spot = on_ground(m, "Various_EventSpot0", d.at);
        spot.rot_z_ = radians(d.facing_degrees - 90.0f);
        items.push_back(std::move(spot));
    }
    return items;
}

// The builder groups items by distance, so poles or stars placed badly can merge two entries or
// split one. This compares the built scene info with the description and throws at the first
// mismatch, so it must run after the info is made from these items.
void CheckPlayLists(model_t const& m, game::ns_scene::SceneInfo const& info) {
    auto fail = [&m](std::string const& what) { throw std::runtime_error(m.name + ": " + what); };
    play_lists_t const& p = m.play;
    // Power lines are described by lift lines too, so both built lists count towards the total.
    if (info.lifts_.size() + info.powerlines_.size() != p.lifts.size())
        fail("the lift poles make " + std::to_string(info.lifts_.size() + info.powerlines_.size()) +
             " lifts, not " + std::to_string(p.lifts.size()) +
             ": poles of one lift must lie closer than its station distance, other lifts of the same "
             "sub-type farther");
    // Equal totals are not enough: one lift split in two and two others merged still add up.
    // Looking up each name catches that.
    for (lift_desc_t const& d : p.lifts) {
        // Built lift names are compared in capitalized form, while challenges and star groups are
        // compared exactly as written.
        std::string const name = util::capitalize_words(d.name);
        auto const& list = d.subtype.starts_with("Lift_ElLedning") ? info.powerlines_ : info.lifts_;
        if (std::none_of(list.begin(), list.end(), [&name](auto const& l) { return l.name_ == name; }))
            fail("lift " + d.name + " was not made from its poles (its top pole must be its highest)");
    }
    if (info.challenges_.size() != p.challenges.size())
        fail("the slalom poles make " + std::to_string(info.challenges_.size()) + " challenges, not " +
             std::to_string(p.challenges.size()) +
             ": the poles of a gate must lie within 50 m, gates of one course within 200 m, and other "
             "courses of the same sub-type farther");
    for (challenge_desc_t const& d : p.challenges) {
        if (std::none_of(info.challenges_.begin(), info.challenges_.end(),
                         [&d](game::ChallengeInfo const& c) { return c.text_ == d.name; }))
            fail("challenge " + d.name + " was not made from its gates");
    }
    // Avalanche items carry no name, so the number of lines and the presence of triggers are all
    // that is compared.
    if (info.avalanches_.size() != p.avalanches.size())
        fail("the avalanche start points make " + std::to_string(info.avalanches_.size()) + " avalanches, not " +
             std::to_string(p.avalanches.size()) + ": start lines of different avalanches must lie over 10 m apart");
    for (auto const& a : info.avalanches_)
        if (a.triggers_.empty())
            fail("an avalanche has no trigger: give each avalanche an avalanche_trigger line");
    // The parser accepts groups of any size, but only those with two or more stars are expected to
    // be built: groups of 5, 1 and 0 stars give an expected count of 1. The name check below must
    // use the same limit.
    std::size_t const stargroups = std::count_if(p.stargroups.begin(), p.stargroups.end(),
                                                 [](stargroup_desc_t const& g) { return g.stars.size() >= 2; });
    if (info.stargroups_.size() != stargroups)
        fail("the stars make " + std::to_string(info.stargroups_.size()) + " star groups, not " +
             std::to_string(stargroups) + ": stars of one group lie within 30 m, other groups farther");
    for (stargroup_desc_t const& d : p.stargroups) {
        if (d.stars.size() >= 2 &&
            std::none_of(info.stargroups_.begin(), info.stargroups_.end(),
                         [&d](auto const& g) { return g.name_ == d.name; }))
            fail("star group " + d.name + " was not made from its stars");
    }
}

}  // namespace mountain
