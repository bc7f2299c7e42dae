#pragma once

namespace game {

namespace ns_ads {
struct AdState;
}

// The request bundle of one update: the way an update changes the game. It grows with the
// features that change the game through it; today it reaches the ad state that the globals share
// with the ad handler.
struct SessionMutator {
    ns_ads::AdState& ad_state;
};

}  // namespace game
