/*
 * Turns a text script into commands sorted by frame and carries them out as the host loop reaches
 * each frame. The parser checks names and ranges up front, so the player can look them up and cast
 * them directly. Touches, lifecycle changes and quitting go out as SDL events, controller commands
 * set the state of a virtual SDL joystick, and game actions are posted as main-thread tasks that
 * first wait for the worker. The player moves through the list once, so it expects frame numbers
 * that do not go down.
 */
#include "application_src/input_script.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "game_src/die_or_ski.h"
#include "game_src/events/event_history.h"
#include "game_src/events/game_event.h"
#include "game_src/globals.h"
#include "game_src/saves/preferences_local.h"
#include "game_src/saves/saved_game_holder.h"
#include "util_src/log.h"

namespace app {
namespace {

using kind = script_command_t::kind;

// Touches come from one touch device of their own, as on a phone.
constexpr SDL_TouchID k_script_touch_id = 4242;

[[noreturn]] void fail(int line_no, std::string const& line, char const* why) {
    throw std::runtime_error("input script line " + std::to_string(line_no) + ": " + why + ": " + line);
}

bool finite_fraction(float v) { return std::isfinite(v) && v >= -1.0f && v <= 1.0f; }

}  // namespace

std::vector<script_command_t> parse_input_script(std::string const& text) {
    std::vector<script_command_t> out;
    std::istringstream in(text);
    std::string line;
    // The loop header counts the line even when the body skips it, so error messages give the
    // number that a text editor shows.
    for (int line_no = 1; std::getline(in, line); ++line_no) {
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        script_command_t c;
        std::string verb;
        // A failed read means either a blank line, which includes one holding only a comment, or a
        // first word that is no number. The carriage return counts as blank so that files with
        // Windows line ends parse too.
        if (!(words >> c.frame)) {
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            fail(line_no, line, "expected a frame number");
        }
        if (c.frame < 0) fail(line_no, line, "negative frame");
        if (!(words >> verb)) fail(line_no, line, "expected a command");
        if (verb == "down" || verb == "move" || verb == "up") {
            c.what = verb == "down" ? kind::down : verb == "move" ? kind::move : kind::up;
            if (!(words >> c.finger >> c.x >> c.y)) fail(line_no, line, "expected finger, x and y");
            if (!finite_fraction(c.x) || !finite_fraction(c.y) || c.x < 0 || c.y < 0)
                fail(line_no, line, "touch position outside 0..1");
        } else if (verb == "pad") {
            std::string what;
            words >> what;
            if (what == "attach") c.what = kind::pad_attach;
            else if (what == "detach") c.what = kind::pad_detach;
            else fail(line_no, line, "expected pad attach or pad detach");
        } else if (verb == "button") {
            std::string state;
            c.what = kind::button;
            if (!(words >> c.name >> state) || (state != "down" && state != "up"))
                fail(line_no, line, "expected button <name> down|up");
            // Looking the name up here makes a misspelt button stop the parse instead of the
            // running game; only the name is kept, and the player looks it up again.
            if (SDL_GameControllerGetButtonFromString(c.name.c_str()) == SDL_CONTROLLER_BUTTON_INVALID)
                fail(line_no, line, "unknown button");
            c.pressed = state == "down";
        } else if (verb == "axis") {
            c.what = kind::axis;
            if (!(words >> c.name >> c.x) || !finite_fraction(c.x)) fail(line_no, line, "expected axis <name> <-1..1>");
            if (SDL_GameControllerGetAxisFromString(c.name.c_str()) == SDL_CONTROLLER_AXIS_INVALID)
                fail(line_no, line, "unknown axis");
        } else if (verb == "background") {
            c.what = kind::background;
        } else if (verb == "foreground") {
            c.what = kind::foreground;
        } else if (verb == "play") {
            c.what = kind::play;
        } else if (verb == "exit") {
            c.what = kind::exit;
        } else if (verb == "collect") {
            c.what = kind::collect;
            // `collect telescope` is accepted when `inventory_item.telescope` is a valid
            // preference key.
            if (!(words >> c.name) || !game::PreferencesUtil::IsValidKey("inventory_item." + c.name))
                fail(line_no, line, "expected collect <item id>");
        } else if (verb == "replay") {
            c.what = kind::replay;
            // The bounds let the player cast the index to 32 bits and the list to 8 bits without
            // loss. Both 1 and 2 are exact as floats, so comparing for equality works.
            if (!(words >> c.finger >> c.x) || c.finger < 0 || c.finger > 0xffff || (c.x != 1.0f && c.x != 2.0f))
                fail(line_no, line, "expected replay <challenge> <1|2>");
        } else if (verb == "warp") {
            c.what = kind::warp;
            if (!(words >> c.x >> c.y >> c.heading >> c.speed) || !std::isfinite(c.x) || !std::isfinite(c.y) ||
                !std::isfinite(c.heading) || !std::isfinite(c.speed) || c.speed < 0.0f || c.speed > 200.0f)
                fail(line_no, line, "expected warp <x> <y> <heading degrees> <speed 0..200>");
        } else if (verb == "quit") {
            c.what = kind::quit;
        } else {
            fail(line_no, line, "unknown command");
        }
        // `60 quit now` is refused here rather than run with its last word ignored.
        std::string rest;
        if (words >> rest) fail(line_no, line, "unexpected words after the command");
        out.push_back(std::move(c));
    }
    // Stability keeps the file's order within a frame: a `down` and an `up` both at frame 10 must
    // reach SDL in that order.
    std::stable_sort(out.begin(), out.end(), [](auto const& a, auto const& b) { return a.frame < b.frame; });
    return out;
}

// A controller that SDL reports like a plugged-in gamepad, driven by the script.
struct input_script_player::virtual_pad {
    int device_index = -1;
    SDL_Joystick* joystick = nullptr;  // held open so that button and axis values can be set

    virtual_pad() {
        // A headless window never has the keyboard focus, and SDL drops the input of every controller
        // while no window has it.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        // The axis and button counts are SDL's controller maxima, so a controller enum value
        // serves directly as the index of the raw axis or button in `run`.
        device_index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                 SDL_CONTROLLER_BUTTON_MAX, 0);
        if (device_index < 0) throw std::runtime_error(std::string("virtual controller: ") + SDL_GetError());
        joystick = SDL_JoystickOpen(device_index);
        if (!joystick) throw std::runtime_error(std::string("virtual controller open: ") + SDL_GetError());
    }
    ~virtual_pad() {
        if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0) return;  // the quit path's SDL_Quit closed it already
        // Detaching needs a device index, and indexes shift as controllers come and go. The
        // instance ID stays fixed, so it is read while the joystick is still open and then used to
        // find the current index.
        SDL_JoystickID const id = SDL_JoystickInstanceID(joystick);
        SDL_JoystickClose(joystick);
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                SDL_JoystickDetachVirtual(i);
                break;
            }
        }
    }
};

input_script_player::input_script_player(std::vector<script_command_t> commands) : commands_(std::move(commands)) {}
// Defined here, where virtual_pad is complete; the header only declares it, and unique_ptr needs
// the full type to delete it.
input_script_player::~input_script_player() = default;

// With commands at frames 0, 10 and 10, frame 0 runs the first, frames 1 to 9 run none, and frame
// 10 runs both others. `<=` also catches up on commands whose frame was passed over. The index
// moves on before a command runs, so none is run twice.
void input_script_player::before_frame(long frame) {
    while (next_ < commands_.size() && commands_[next_].frame <= frame) run(commands_[next_++]);
}

void input_script_player::run(script_command_t const& c) {
    SDL_Event e{};
    switch (c.what) {
        case kind::down:
        case kind::move:
        case kind::up:
            e.type = c.what == kind::down ? SDL_FINGERDOWN : c.what == kind::move ? SDL_FINGERMOTION : SDL_FINGERUP;
            e.tfinger.timestamp = SDL_GetTicks();
            e.tfinger.touchId = k_script_touch_id;
            e.tfinger.fingerId = c.finger;
            e.tfinger.x = c.x;
            e.tfinger.y = c.y;
            e.tfinger.pressure = c.what == kind::up ? 0.0f : 1.0f;
            SDL_PushEvent(&e);
            break;
        case kind::pad_attach:
            // A second attach keeps the pad already there, and a detach without a pad does
            // nothing.
            if (!pad_) pad_ = std::make_unique<virtual_pad>();
            break;
        case kind::pad_detach: pad_.reset(); break;
        case kind::button:
            if (!pad_) {
                LOG_W << "input script: button without an attached pad";
                break;
            }
            SDL_JoystickSetVirtualButton(pad_->joystick, SDL_GameControllerGetButtonFromString(c.name.c_str()),
                                         c.pressed ? 1 : 0);
            break;
        case kind::axis: {
            if (!pad_) {
                LOG_W << "input script: axis without an attached pad";
                break;
            }
            SDL_GameControllerAxis const axis = SDL_GameControllerGetAxisFromString(c.name.c_str());
            bool const trigger = axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
            // A controller maps a trigger's whole raw range onto 0..1: a released trigger is the
            // lowest raw value, not 0 (which reads as half pressed).
            float const v = trigger ? std::clamp(c.x, 0.0f, 1.0f) * 2.0f - 1.0f : c.x;
            // Sint16 reaches from -32768 to 32767, so each sign has its own factor; 32768 for a
            // full positive push would overflow. A stick at -0.5 gives -16384. A trigger at 0
            // becomes -1 and gives -32768, at 0.5 gives 0 and at 1 gives 32767.
            auto const raw = static_cast<Sint16>(std::lround(v < 0 ? v * 32768.0f : v * 32767.0f));
            SDL_JoystickSetVirtualAxis(pad_->joystick, axis, raw);
            break;
        }
        case kind::background:
            // SDL copies each pushed event into its queue, so `e` can be reused. The announcing
            // event goes first, the order in which the system reports the change.
            e.type = SDL_APP_WILLENTERBACKGROUND;
            SDL_PushEvent(&e);
            e.type = SDL_APP_DIDENTERBACKGROUND;
            SDL_PushEvent(&e);
            break;
        case kind::foreground:
            e.type = SDL_APP_WILLENTERFOREGROUND;
            SDL_PushEvent(&e);
            e.type = SDL_APP_DIDENTERFOREGROUND;
            SDL_PushEvent(&e);
            break;
        case kind::play:
            // As the play button does it: the event enters the history between two updates.
            game::Globals::Instance().PostToMainThread([](game::Globals& globals, kestel::env&) {
                game::GlobalsImpl& g = globals.Impl();
                // `Events` takes the WorkerIdle that the wait returns, so the history is reached
                // only after the wait.
                game::WorkerIdle const idle = g.die_or_ski_->WaitForWorker();
                game::EventHistory& history = g.Events(idle);
                game::GameEvent closed;
                game::MakeEventMenuClosed(closed, history, g.frame_clock_.game_time_f_);
                history.PushEvent(std::move(closed));
            });
            break;
        case kind::exit:
            // As the play buttons do it: the event enters the history between two updates.
            game::Globals::Instance().PostToMainThread([](game::Globals& globals, kestel::env&) {
                game::GlobalsImpl& g = globals.Impl();
                game::WorkerIdle const idle = g.die_or_ski_->WaitForWorker();
                g.Events(idle).PushEmpty(game::EEvent::ExitGame, g.frame_clock_.game_time_f_);
            });
            break;
        case kind::collect:
            // As an item's pick-up does it: the saved game gains the item between two updates.
            game::Globals::Instance().PostToMainThread([item = c.name](game::Globals& globals, kestel::env&) {
                game::GlobalsImpl& g = globals.Impl();
                // The item name travels in the task as a copy, so the task does not depend on the
                // command list.
                g.SavedGame(g.die_or_ski_->WaitForWorker()).InsertInventoryItem(item);
            });
            break;
        case kind::replay:
            // As the piste map's replay choice does it: the event enters the history between two updates.
            game::Globals::Instance().PostToMainThread(
                [challenge = static_cast<std::uint32_t>(c.finger), list = static_cast<std::uint8_t>(c.x)](
                    game::Globals& globals, kestel::env&) {
                    game::GlobalsImpl& g = globals.Impl();
                    game::WorkerIdle const idle = g.die_or_ski_->WaitForWorker();
                    game::GameEvent e;
                    game::MakeEventReplayStarted(e, "script", challenge, list, g.frame_clock_.game_time_f_);
                    g.Events(idle).PushEvent(std::move(e));
                });
            break;
        case kind::warp:
            // As the game's own warps do it: the event enters the history between two updates.
            game::Globals::Instance().PostToMainThread([c](game::Globals& globals, kestel::env&) {
                game::GlobalsImpl& g = globals.Impl();
                game::WorkerIdle const idle = g.die_or_ski_->WaitForWorker();
                // Degrees to radians, counted anticlockwise from east. `59 warp 400 300 -90 25`
                // gives a velocity of about (0, -25, 0) and a facing of about (0, -1); the
                // vertical part is always 0.
                float const a = c.heading * 0.017453292f;
                math::Vec3<float> const velocity{std::cos(a) * c.speed, std::sin(a) * c.speed, 0.0f};
                game::GameEvent e;
                game::MakeEventWarp(e, velocity, 0, g.frame_clock_.game_time_f_, c.x, c.y, std::cos(a), std::sin(a));
                g.Events(idle).PushEvent(std::move(e));
            });
            break;
        case kind::quit:
            e.type = SDL_QUIT;
            SDL_PushEvent(&e);
            break;
    }
}

}  // namespace app
