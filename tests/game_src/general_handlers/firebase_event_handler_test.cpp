// The analytics names composed from a scripted event history.

#include "game_src/general_handlers/firebase_event_handler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/scene/scene_info.h"

namespace {

using game::EEvent;
using names_t = std::vector<std::string>;

game::ns_scene::SceneInfo Scene() {
    // Events refer to lifts and challenges by position in these lists, so two entries each are
    // enough to test a valid index and one past the end. The two challenge kinds differ in whether
    // a room's entry number is added to the name.
    game::ns_scene::SceneInfo scene;
    scene.lifts_.resize(2);
    scene.lifts_[0].name_ = "Village Drag";
    scene.lifts_[1].name_ = "Summit Chair";
    scene.challenges_.resize(2);
    scene.challenges_[0].name_ = "Gate Run";
    scene.challenges_[0].kind_ = 1;
    scene.challenges_[1].name_ = "Big Air";
    scene.challenges_[1].kind_ = 4;
    return scene;
}

game::GameEvent AnalyticsValue(std::int64_t value, bool flag) {
    game::ns_events::bytes_t<2, 24> payload;
    // The value is written with its lowest byte first, followed by the flag in the ninth byte.
    // Shifting the unsigned form keeps negative numbers well defined: -3 starts with the byte 0xFD
    // and continues with 0xFF.
    for (std::size_t i = 0; i < 8; ++i)
        payload.bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
    payload.bytes[8] = flag ? 1 : 0;
    game::GameEvent e;
    game::FillEvent<EEvent::AnalyticsValue>(e, 1.0f, game::kNoEventPosition, payload);
    return e;
}
game::GameEvent LiftRide(std::uint64_t lift) {
    game::GameEvent e;
    game::MakeEventLiftRide(e, lift, 0, 1.0f, {});
    return e;
}
game::GameEvent Challenge(std::uint32_t index) {
    game::GameEvent e;
    game::MakeEventChallengeStarted(e, index, 0, 1, 0, 1.0f, {}, {});
    return e;
}
game::GameEvent SkiPass(std::string label) {
    game::GameEvent e;
    game::FillEvent<EEvent::SkiPassCollected>(e, 1.0f, game::kNoEventPosition,
                                              game::ns_events::text_t<20>{.text = std::move(label)});
    return e;
}

TEST(AnalyticsNames, EachGameplayEventGivesTheMountainAndADetail) {
    game::ns_scene::SceneInfo const scene = Scene();
    // The optional count stands for being in a room. For the gate challenge it is appended with
    // two digits, so 7 becomes "07"; the distance challenge ignores it. Unflagged values and
    // indices the scene lacks give no name at all, not a name with an empty detail.
    struct case_t {
        std::string what;
        std::vector<game::GameEvent> events;
        std::optional<std::uint32_t> entries;
        names_t names;
    };
    std::vector<case_t> const cases = {
        {"nothing", {}, std::nullopt, {}},
        {"a flagged value", {AnalyticsValue(42, true)}, std::nullopt, {"firnhorn.42"}},
        {"an unflagged value", {AnalyticsValue(42, false)}, std::nullopt, {}},
        {"a negative value", {AnalyticsValue(-3, true)}, std::nullopt, {"firnhorn.-3"}},
        {"a lift ride", {LiftRide(1)}, std::nullopt, {"firnhorn.Summit Chair"}},
        {"a lift the mountain lacks", {LiftRide(7)}, std::nullopt, {}},
        {"a challenge", {Challenge(0)}, std::nullopt, {"firnhorn.Gate Run"}},
        {"a gate challenge in a room", {Challenge(0)}, 7u, {"firnhorn.Gate Run07"}},
        {"a distance challenge in a room", {Challenge(1)}, 7u, {"firnhorn.Big Air"}},
        {"a challenge the mountain lacks", {Challenge(9)}, std::nullopt, {}},
        {"a ski pass", {SkiPass("pass_3")}, std::nullopt, {"firnhorn.pass_3"}},
        {"the newest of a type, in table order",
         {SkiPass("pass_1"), LiftRide(0), LiftRide(1), AnalyticsValue(5, true)},
         std::nullopt,
         {"firnhorn.5", "firnhorn.Summit Chair", "firnhorn.pass_1"}},
    };
    for (case_t const& c : cases) {
        // The span refers to the case's own vector, which stays alive for the whole check. An
        // empty vector gives an empty frame.
        game::FrameEvents const frame(std::span<game::GameEvent const>(c.events.data(), c.events.size()));
        // Comparing whole lists also checks order and absence. In the last case the ski pass was
        // pushed first but comes out last, and the older ride on lift 0 leaves no name.
        EXPECT_EQ(game::ComposeAnalyticsNames("firnhorn", frame, scene, c.entries), c.names) << c.what;
    }
}

}  // namespace
