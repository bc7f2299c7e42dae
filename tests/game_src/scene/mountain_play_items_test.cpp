// The demo mountains' play lists become placed items, and the generator refuses a description whose
// items the scene-info builder would read differently (a lift split in two, gates that do not pair).

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "game_src/scene/scene_info.h"
#include "mountain/mountain.h"

namespace {

// A small plain slope rising to the north, with one chair lift and one slalom.
std::string description(std::string const& lift_poles, std::string const& gates) {
    // The text is joined from fixed lines and the caller's two lists, so both lists must end each
    // item with a newline: the challenge line follows directly on the last pole, and the gates
    // close the text.
    return "name testhill\nworld 400 400\ncell 4\nsummit_height 100\nsection 400 0 0.25\n"
           "corridor 200 0 100 60 0 10\n"
           "lift Lift_Sitt0 2 test chair\n" +
           lift_poles + "challenge SlalomPole_Gate_Hiscore0 0 1 0 Test Slalom (hard)\nthresholds 30 20\n" + gates;
}

// The poles stand 80 m apart and the gates below 50 m apart, each gate 10 m wide, so the builder
// keeps one lift and three gates.
std::string const kPoles = "pole 300 40\npole 300 120\npole 300 200\npole 300 280\n";
std::string const kGates = "gate 150 300 160 300\ngate 150 250 160 250\ngate 150 200 160 200\n";

game::ns_scene::SceneInfo scene_info_of(std::string const& text) {
    mountain::model_t const m = mountain::Build(mountain::ParseDesc(text, "testhill.txt"));
    return mountain::MakeSceneInfo(m, game::ESceneBuildQuality::GQ3);
}

TEST(MountainPlayItems, ListedLiftsAndChallengesComeBackFromTheBuilder) {
    game::ns_scene::SceneInfo const info = scene_info_of(description(kPoles, kGates));
    ASSERT_EQ(info.lifts_.size(), 1u);
    EXPECT_EQ(info.lifts_[0].name_, "Test Chair");
    EXPECT_EQ(info.lifts_[0].required_skipasses_, 2);
    EXPECT_EQ(info.lifts_[0].linear_curve_.size(), 4u);
    EXPECT_EQ(info.lifts_[0].linear_curve_.front().y, 40.0f);
    ASSERT_EQ(info.challenges_.size(), 1u);
    game::ChallengeInfo const& c = info.challenges_[0];
    // The "(hard)" that ends the challenge line is cut from the name and read as difficulty 3.
    EXPECT_EQ(c.name_, "Test Slalom");
    EXPECT_EQ(c.difficulty_, 3);
    EXPECT_EQ(c.beamlight_gates_.size(), 3u);
    EXPECT_EQ(c.beamlight_gates_.front().first.y, 300.0f);
    EXPECT_EQ(std::vector<float>(c.thresholds_.begin(), c.thresholds_.end()), (std::vector<float>{30, 20}));
    EXPECT_GE(c.required_skipasses_, 1);
}

TEST(MountainPlayItems, ADescriptionTheBuilderWouldReadDifferentlyIsRefused) {
    struct case_t {
        char const* what;
        std::string poles;
        std::string gates;
        char const* message;
    };
    // Each case spoils one list and keeps the other good, so the expected message can only come
    // from the item named.
    case_t const cases[] = {
        {"chair poles 150 m apart split the lift", "pole 300 40\npole 300 190\npole 300 340\n", kGates,
         "station distance"},
        {"gate poles 60 m apart pair with nothing", kPoles, "gate 100 300 160 300\ngate 100 250 160 250\n",
         "within 50 m"},
    };
    for (case_t const& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            // The result is dropped, as only the throw matters. ADD_FAILURE runs when nothing was
            // thrown; an exception of another type passes the catch and fails the test through
            // gtest.
            scene_info_of(description(c.poles, c.gates));
            ADD_FAILURE() << "not refused";
        } catch (std::runtime_error const& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("testhill"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
