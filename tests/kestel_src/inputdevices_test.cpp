/*
 * Checks how game controllers are found, named, ordered and chosen, and how the chosen one feeds
 * the input state. The first tests work on plain strings and hand-made records and need no SDL
 * device. The `VirtualPads` tests attach virtual joysticks, rescan with `update_devices`, refresh
 * with `check_attachment` and pass the selected record on to `next_input_state`. The device list
 * is also published as a snapshot that must stay unchanged once handed out.
 */
#include "kestel_src/inputdevices.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kestel_src/input_state.h"
#include "support/test_support.h"

namespace {

using kestel::einputdevice_api;
using kestel::einputdevice_state;
using kestel::ejoypad_kind;
using kestel::sdl_inputdevice_info_t;

TEST(InputDeviceName, Normalises) {
    struct row {
        char const* raw;
        char const* normalized;
    };
    // Tabs and line breaks count as blanks, blanks at the ends are removed and letters become
    // lower case. A name made only of blanks ends as "unknown", so later steps always have
    // something to match.
    row const table[] = {
        {"  Xbox\tWireless Controller ", "xbox wireless controller"},
        {"", "unknown"},
        {" \t\r\n ", "unknown"},
        {"Steel\r\nSeries Nimbus", "steel series nimbus"},
        {"DUALSHOCK 4 Wireless", "dualshock 4 wireless"},
        // Each shortening is one pass, so five blanks end as two: preferences store names made
        // this way, so the rule must not be "collapse every run".
        {"a     b", "a  b"},
        {"a    b", "a b"},
    };
    for (row const& r : table)
        EXPECT_EQ(kestel::normalize_device_name(r.raw), r.normalized) << '"' << r.raw << '"';
}

TEST(InputDeviceName, GivesKindAndSortRank) {
    struct row {
        char const* normalized;
        ejoypad_kind kind;
        int rank;
    };
    // Kind and rank are matched separately and neither follows from the other. "ps5 controller" is
    // PlayStation but only rank 2, while "ps5 xbox adapter" is PlayStation too and gets rank 0
    // through "xbox". A name that matches nothing is treated as an XBox clone with rank 2.
    row const table[] = {
        {"xbox wireless controller", ejoypad_kind::XBox, 0},
        {"microsoft x-box 360 pad", ejoypad_kind::XBox, 2},
        {"ps4 controller", ejoypad_kind::PlayStation, 0},
        {"ps5 controller", ejoypad_kind::PlayStation, 2},
        {"dualshock 4 wireless", ejoypad_kind::PlayStation, 0},
        {"dual shock 3", ejoypad_kind::PlayStation, 2},
        {"sony playstation pad", ejoypad_kind::PlayStation, 2},
        {"backbone one", ejoypad_kind::BackBone, 0},
        {"back bone", ejoypad_kind::BackBone, 0},
        {"steelseries nimbus+", ejoypad_kind::SteelSeries, 2},
        {"steel series nimbus", ejoypad_kind::SteelSeries, 2},
        {"siri remote", ejoypad_kind::Remote, 3},
        {"xbox remote", ejoypad_kind::XBox, 0},              // brand before remote, rank 0 before 3
        {"ps5 xbox adapter", ejoypad_kind::PlayStation, 0},  // PlayStation names are tested first
        {"unknown", ejoypad_kind::XBoxClone, 2},
        {"8bitdo pro 2", ejoypad_kind::XBoxClone, 2},
    };
    for (row const& r : table) {
        EXPECT_EQ(kestel::classify_joypad_kind(r.normalized), r.kind) << r.normalized;
        EXPECT_EQ(kestel::device_sort_rank(r.normalized), r.rank) << r.normalized;
    }
}

TEST(InputDeviceName, KindToString) {
    EXPECT_EQ(kestel::joypad_kind_to_string(ejoypad_kind::Unknown), "Unknown");
    EXPECT_EQ(kestel::joypad_kind_to_string(ejoypad_kind::BackBone), "BackBone");
    EXPECT_EQ(kestel::joypad_kind_to_string(ejoypad_kind::PlayStation), "PlayStation");
    EXPECT_EQ(kestel::joypad_kind_to_string(ejoypad_kind::SteelSeries), "SteelSeries");
    EXPECT_EQ(kestel::joypad_kind_to_string(ejoypad_kind::XBox), "XBox");
    EXPECT_EQ(kestel::joypad_kind_to_string(ejoypad_kind::XBoxClone), "XBoxClone");
    EXPECT_EQ(kestel::joypad_kind_to_string(ejoypad_kind::Remote), "Remote");
    // A number outside the enum gets a text of its own, so that it can be told from the regular
    // value Unknown.
    EXPECT_EQ(kestel::joypad_kind_to_string(static_cast<ejoypad_kind>(7)), "UnknownEnum");
}

// Sets only the state and the normalised name. Handles, kind and raw name keep their defaults, so
// the ordering and selection tests cannot depend on them by accident.
sdl_inputdevice_info_t record(std::string name,
                              einputdevice_state state = einputdevice_state::AttachSuccess) {
    sdl_inputdevice_info_t d;
    d.state = state;
    d.name_normalized = std::move(name);
    return d;
}

TEST(InputDeviceOrder, ControllersFirstThenByRank) {
    // Stand-in handles: ordering only tests them against null.
    int controller_tag = 0;
    int joystick_tag = 0;
    auto* const controller = reinterpret_cast<SDL_GameController*>(&controller_tag);
    auto* const joystick = reinterpret_cast<SDL_Joystick*>(&joystick_tag);
    auto pad = [&](std::string name) {
        auto d = record(std::move(name));
        d.gamecontroller = controller;
        return d;
    };
    auto stick = [&](std::string name) {
        auto d = record(std::move(name));
        d.joystick = joystick;
        return d;
    };

    // Having a controller handle outweighs the rank: "siri remote" with rank 3 still comes before
    // the plain joystick "xbox adapter" with rank 0. "ps5 controller" and "8bitdo" share rank 2
    // and keep their order from this list.
    kestel::inputdevice_list list{stick("tv remote"), pad("ps5 controller"), stick("xbox adapter"),
                                  pad("siri remote"), pad("xbox one"),       pad("8bitdo")};
    kestel::order_devices(list);
    std::vector<std::string> names;
    for (auto const& d : list)
        names.push_back(d.name_normalized);
    EXPECT_EQ(names, (std::vector<std::string>{"xbox one", "ps5 controller", "8bitdo", "siri remote",
                                               "xbox adapter", "tv remote"}));
}

TEST(InputDeviceSelect, PrefersTheNamedAttachedDevice) {
    // The name "xbox" appears twice, detached at index 0 and attached at index 2, so a search by
    // name alone would pick the wrong record. "nimbus" is open but not attached and must not be
    // chosen either.
    kestel::inputdevice_list const list{record("xbox", einputdevice_state::Detached), record("ps5"),
                                        record("xbox"), record("nimbus", einputdevice_state::OpenSuccess)};
    // The result points into the list that was passed in, which is why addresses are compared.
    // Such a pointer is good only as long as the list lives and is not rebuilt.
    EXPECT_EQ(kestel::select_controller(list, ""), &list[1]);
    EXPECT_EQ(kestel::select_controller(list, "xbox"), &list[2]);
    EXPECT_EQ(kestel::select_controller(list, "nimbus"), &list[1]);  // not attached: first attached
    EXPECT_EQ(kestel::select_controller(list, "gone"), &list[1]);

    kestel::inputdevice_list const unusable{record("a", einputdevice_state::Detached),
                                            record("b", einputdevice_state::AttachFailure)};
    // No record is attached, so even a matching name gives null. Callers have to expect that.
    EXPECT_EQ(kestel::select_controller(unusable, "a"), nullptr);
    EXPECT_EQ(kestel::select_controller({}, ""), nullptr);
}

// Devices made with SDL's virtual joysticks: a real controller path without hardware.
class VirtualPads : public ::testing::Test {
protected:
    // The tests compare whole lists and device indices, so one real joystick would upset them. In
    // that case they are skipped rather than failed.
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        if (SDL_NumJoysticks() != 0)
            GTEST_SKIP() << "real joysticks are attached; these tests need none";
    }
    void TearDown() override {
        // The device state holds handles that belong to SDL, so it has to go before SDL is shut
        // down. Left to the fixture's destructor, it would go after TearDown.
        devices_.reset();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        SDL_Quit();
    }

    // A pad with the fifteen buttons and six axes the input state reads. A game-controller pad
    // gets SDL's automatic mapping (button i is SDL controller button i); a plain one does not.
    static void attach(char const* name, bool game_controller) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        // The type decides whether SDL treats the device as a game controller, and with that
        // whether a rescan lists it with a controller handle or a joystick handle.
        desc.type = game_controller ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = 6;
        desc.nbuttons = 15;
        // One bit for each button: (1 << 15) - 1 sets bits 0 to 14. The axis mask does the same
        // for bits 0 to 5.
        desc.button_mask = (1u << 15) - 1;
        desc.axis_mask = (1u << 6) - 1;
        desc.name = name;
        // SDL returns the new device index, or a negative number on failure. A failed assertion
        // leaves only this helper, and the calling test runs on.
        ASSERT_GE(SDL_JoystickAttachVirtualEx(&desc), 0) << SDL_GetError();
    }
    // Looks the pad up by its raw name, because SDL's device indices shift when devices come and
    // go. It stops after the first match, since the indices are no longer valid once a device is
    // removed.
    static void detach(char const* name) {
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (std::string(SDL_JoystickNameForIndex(i)) == name) {
                ASSERT_EQ(SDL_JoystickDetachVirtual(i), 0) << SDL_GetError();
                return;
            }
        }
        FAIL() << "no virtual pad " << name;
    }
    // A record holds either a controller or a plain joystick handle. SDL's calls for setting
    // virtual buttons and axes want the joystick, so a controller is asked for the one beneath it.
    static SDL_Joystick* raw(sdl_inputdevice_info_t const& d) {
        return d.gamecontroller ? SDL_GameControllerGetJoystick(d.gamecontroller) : d.joystick;
    }
    static std::vector<std::string> names(kestel::inputdevice_list const& list) {
        std::vector<std::string> out;
        for (auto const& d : list)
            out.push_back(d.name_normalized);
        return out;
    }

    // Created together with the fixture, hence before SetUp starts SDL. Making the state must not
    // need a running SDL.
    std::unique_ptr<kestel::sdl_inputdevices_state> devices_ =
        std::make_unique<kestel::sdl_inputdevices_state>();
};

TEST_F(VirtualPads, RescanListsControllersFirstAndDropsDuplicates) {
    attach("Flight Stick", false);
    attach("PS5 Controller", true);
    attach("iOS Accelerometer", false);
    attach("  Xbox\tWireless Controller ", true);
    attach("Nimbus Pad", true);
    attach("NIMBUS  PAD", false);  // the same pad seen again as a plain joystick

    devices_->update_devices();
    auto const& list = devices_->devices;
    // Six devices leave four records. The accelerometer is left out, and "NIMBUS  PAD" normalises
    // to the same name as "Nimbus Pad", of which only the controller version stays.
    ASSERT_EQ(names(list), (std::vector<std::string>{"xbox wireless controller", "ps5 controller",
                                                     "nimbus pad", "flight stick"}));

    // The raw name is kept next to the normalised one, with its blanks and its tab.
    EXPECT_EQ(list[0].name, "  Xbox\tWireless Controller ");
    EXPECT_EQ(list[0].kind, ejoypad_kind::XBox);
    EXPECT_EQ(list[0].api, einputdevice_api::GameController);
    EXPECT_NE(list[0].gamecontroller, nullptr);
    EXPECT_EQ(list[0].joystick, nullptr);
    // This is SDL's index, counted from 0 in the order of attaching, and not the position in the
    // sorted list, which is 0 here.
    EXPECT_EQ(list[0].device_index, 3);
    EXPECT_EQ(list[1].kind, ejoypad_kind::PlayStation);
    EXPECT_EQ(list[2].api, einputdevice_api::GameController);
    EXPECT_EQ(list[2].kind, ejoypad_kind::XBoxClone);
    EXPECT_EQ(list[3].api, einputdevice_api::Joystick);
    EXPECT_EQ(list[3].gamecontroller, nullptr);
    EXPECT_NE(list[3].joystick, nullptr);
    for (auto const& d : list) {
        EXPECT_EQ(d.state, einputdevice_state::AttachSuccess) << d.name;
        EXPECT_TRUE(d.open_error.empty());
    }
    EXPECT_EQ(names(*devices_->snapshot()), names(list));
}

TEST_F(VirtualPads, UnpluggedControllerStaysListedAsDetachedAndIsNeverSelected) {
    attach("Xbox Wireless Controller", true);
    devices_->update_devices();
    auto const before = devices_->snapshot();
    devices_->check_attachment();
    // Compares the pointers and not the contents. A reader may hold on to a snapshot and use a
    // changed pointer as the sign that something is new.
    EXPECT_EQ(devices_->snapshot(), before) << "no change, no new snapshot";
    ASSERT_NE(kestel::select_controller(devices_->devices, ""), nullptr);

    detach("Xbox Wireless Controller");
    devices_->check_attachment();
    // This reference points into the live list, so it must not be used after the rescan further
    // down, which empties that list.
    auto const& d = devices_->devices.at(0);
    EXPECT_EQ(d.state, einputdevice_state::Detached);
    // The handles are cleared along with the state change, so no later step can pass SDL a handle
    // of a device that is gone.
    EXPECT_EQ(d.gamecontroller, nullptr);
    EXPECT_EQ(d.joystick, nullptr);
    auto const after = devices_->snapshot();
    EXPECT_NE(after, before);
    EXPECT_EQ(before->at(0).state, einputdevice_state::AttachSuccess) << "a published list never changes";
    EXPECT_EQ(after->at(0).state, einputdevice_state::Detached);

    // The device is already marked as detached, so a second check finds nothing new and must not
    // publish again.
    devices_->check_attachment();
    EXPECT_EQ(devices_->snapshot(), after) << "replaced once";
    EXPECT_EQ(kestel::select_controller(devices_->devices, "xbox wireless controller"), nullptr);

    // Only a full rescan removes the record. `check_attachment` merely marks it.
    devices_->update_devices();
    EXPECT_TRUE(devices_->devices.empty());
    EXPECT_TRUE(devices_->snapshot()->empty());
}

TEST_F(VirtualPads, SelectedControllerDrivesTheInputState) {
    attach("Xbox Wireless Controller", true);
    devices_->update_devices();
    auto const* pad = kestel::select_controller(devices_->devices, "");
    ASSERT_NE(pad, nullptr);
    // The values are set on the virtual device first and reach the input state only after the
    // refresh below.
    SDL_JoystickSetVirtualButton(raw(*pad), SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualAxis(raw(*pad), SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SDL_JoystickSetVirtualAxis(raw(*pad), SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    devices_->check_attachment();  // refreshes SDL's view of the pad

    auto const s1 = kestel::next_input_state({}, {}, pad, {100, 100}, 0);
    EXPECT_EQ(s1.gamecontroller, pad->gamecontroller);
    EXPECT_EQ(s1.joystick, nullptr);
    EXPECT_EQ(s1.joypad_kind, ejoypad_kind::XBox);
    EXPECT_EQ(s1.key_phase[kestel::keys::pad_a], kestel::einput_phase::began);
    EXPECT_EQ(s1.key_phase[kestel::keys::pad_b], kestel::einput_phase::none);
    EXPECT_FLOAT_EQ(s1.axes[kestel::axis::left_x], -1.0f);
    EXPECT_FLOAT_EQ(s1.axes[kestel::axis::right_trigger], 1.0f);
    EXPECT_TRUE(kestel::is_controller_active(s1));

    devices_->check_attachment();
    // Nothing is set in between, so A is still down and moves from began to held. `s1` has to be
    // passed as the previous state, because that is where the phase comes from.
    auto const s2 = kestel::next_input_state(s1, {}, pad, {100, 100}, 1);
    EXPECT_EQ(s2.key_phase[kestel::keys::pad_a], kestel::einput_phase::held);
    EXPECT_EQ(s2.prev_axes, s1.axes);

    // Unplugged with A still down: A reports `ended` once, the axes drop to zero.
    detach("Xbox Wireless Controller");
    devices_->check_attachment();
    // The device is selected again after every check that may have changed the list. The old `pad`
    // record is now detached and has lost its handle.
    auto const* none = kestel::select_controller(devices_->devices, "");
    EXPECT_EQ(none, nullptr);
    auto const s3 = kestel::next_input_state(s2, {}, none, {100, 100}, 2);
    EXPECT_EQ(s3.key_phase[kestel::keys::pad_a], kestel::einput_phase::ended);
    EXPECT_EQ(s3.gamecontroller, nullptr);
    EXPECT_FALSE(s3.joypad_kind.has_value());
    EXPECT_EQ(s3.axes, (std::array<float, 6>{}));
}

TEST_F(VirtualPads, PlainJoystickIsReadByControllerButtonNumbers) {
    attach("Flight Stick", false);
    devices_->update_devices();
    // "flight stick" is the normalised form of the attached name. Selection matches that form, not
    // the raw name.
    auto const* stick = kestel::select_controller(devices_->devices, "flight stick");
    ASSERT_NE(stick, nullptr);
    ASSERT_EQ(stick->api, einputdevice_api::Joystick);
    // SDL gives this device no mapping, so its raw button and axis numbers are read as if they
    // were the controller numbers.
    SDL_JoystickSetVirtualButton(stick->joystick, SDL_CONTROLLER_BUTTON_START, 1);
    SDL_JoystickSetVirtualAxis(stick->joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    devices_->check_attachment();

    auto const s = kestel::next_input_state({}, {}, stick, {100, 100}, 0);
    EXPECT_EQ(s.joystick, stick->joystick);
    EXPECT_EQ(s.gamecontroller, nullptr);
    EXPECT_EQ(s.joypad_kind, ejoypad_kind::XBoxClone);
    EXPECT_EQ(s.key_phase[kestel::keys::pad_start], kestel::einput_phase::began);
    EXPECT_FLOAT_EQ(s.axes[kestel::axis::left_trigger], 1.0f);
}

// Runs without the fixture and without a rescan. The snapshot is an empty list and not null, so
// readers need no null check before the first scan.
TEST(InputDevices, DestructorLogsAndNewStateHasEmptySnapshot) {
    auto devices = std::make_unique<kestel::sdl_inputdevices_state>();
    ASSERT_NE(devices->snapshot(), nullptr);
    EXPECT_TRUE(devices->snapshot()->empty());
    test::LogCapture log;
    // The state is destroyed inside the capture's lifetime, so that its line is caught and can
    // still be counted afterwards.
    devices.reset();
    EXPECT_EQ(log.lines_with("Killing sdl_inputdevices_state...").size(), 1u);
}

}  // namespace
