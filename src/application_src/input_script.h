#pragma once
// A script of timed input for headless runs and end-to-end tests. One command per line, the frame
// number first; '#' starts a comment. Touch positions are fractions of the window (0..1).
//
//   10 down 1 0.5 0.5        finger 1 touches the middle
//   12 move 1 0.6 0.5
//   14 up 1 0.6 0.5
//   20 pad attach            a virtual game controller is plugged in
//   21 button a down         controller buttons by SDL's names: a b x y back guide start leftstick
//   23 button a up           rightstick leftshoulder rightshoulder dpup dpdown dpleft dpright
//   25 axis leftx -0.5       axes: leftx lefty rightx righty (-1..1), lefttrigger righttrigger (0..1)
//   30 pad detach
//   40 background            the application goes to the background ...
//   45 foreground            ... and comes back
//   48 play                  the menu closes as the play button closes it (a main-thread task pushes
//                            the MenuClosed event), so the player rides from this frame on
//   50 exit                  the game's own exit: a main-thread task pushes the ExitGame event
//   55 collect telescope     an item is collected: a main-thread task inserts it into the saved
//                            game's inventory (an important change, saved by the next update)
//   58 replay 0 2            the recorded run of challenge 0 is replayed, from the last runs first
//                            (2; 1: the best runs first), as the piste map's replay choice starts it
//   59 warp 400 300 -90 25   the rider is put on the ground at (400, 300), facing -90 degrees from east
//                            (south) and moving that way at 25 m/s, as the game's warp event puts it
//   60 quit                  the window is closed

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace app {

struct script_command_t {
    enum class kind : std::uint8_t {
        down, move, up, pad_attach, pad_detach, button, axis, background, foreground, play, exit, collect, replay,
        warp, quit
    };
    long frame = 0;
    kind what = kind::quit;
    std::int64_t finger = 0;  // the finger, or the replayed challenge's index
    float x = 0;  // touch position, or the axis value, or the replay's ghost list (1 or 2), or the warp's
    float y = 0;
    float heading = 0;  // the warp's facing, degrees from east
    float speed = 0;    // the warp's speed, m/s
    std::string name;  // button or axis name, or the collected item
    bool pressed = false;
};

// Parses a script; throws std::runtime_error naming the line on a malformed command.
std::vector<script_command_t> parse_input_script(std::string const& text);

// Replays a parsed script by pushing SDL events (and driving a virtual controller) before frames.
class input_script_player {
public:
    explicit input_script_player(std::vector<script_command_t> commands);
    ~input_script_player();
    input_script_player(input_script_player const&) = delete;
    input_script_player& operator=(input_script_player const&) = delete;

    // Pushes the events of every command of `frame`; call before that frame's callback.
    void before_frame(long frame);

private:
    struct virtual_pad;
    void run(script_command_t const& command);

    std::vector<script_command_t> commands_;  // sorted by frame, stable
    std::size_t next_ = 0;
    std::unique_ptr<virtual_pad> pad_;
};

}  // namespace app
