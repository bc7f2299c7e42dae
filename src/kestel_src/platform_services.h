#pragma once
// The phone services the env owns beside audio and input: the ad service, Game Center and the
// haptic vibrator. Each is a small local stand-in on Linux; their behaviour grows with the features
// that use them.

#include <memory>

namespace kestel {

namespace ns_admob {
// The ad service behind the game's ad handler.
class iadmob_handler {
public:
    virtual ~iadmob_handler() = default;
};
std::shared_ptr<iadmob_handler> make_admob_mock();
}  // namespace ns_admob

// Sign-in, leaderboards and cloud saved games, kept locally.
class kestel_ios_gamecenter {
public:
    virtual ~kestel_ios_gamecenter() = default;
};
std::shared_ptr<kestel_ios_gamecenter> make_gamecenter();

// Haptic taps: rumble on a connected game controller, else nothing.
struct vibrator_impl {};
std::shared_ptr<vibrator_impl> make_vibrator();

}  // namespace kestel
