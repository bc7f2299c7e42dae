#pragma once
// The game controllers and joysticks that SDL reports: opened, named, classified by brand, watched
// for disconnection, and published as an immutable snapshot for readers on other threads.
//
// Main thread: `update_devices` (a complete rescan, in frames that brought a device event),
// `check_attachment` (every frame), `devices`. Any thread: `snapshot`.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <boost/container/small_vector.hpp>

// SDL's own handle types, declared the way SDL declares them so that SDL stays out of this header.
struct _SDL_Joystick;
typedef struct _SDL_Joystick SDL_Joystick;
struct _SDL_GameController;
typedef struct _SDL_GameController SDL_GameController;

namespace kestel {

// Only 2 to 6 are ever assigned here; None and Found exist for the numbering.
enum class einputdevice_state : std::int32_t {
    None = 0,
    Found = 1,
    OpenSuccess = 2,    // opened, attachment not checked yet
    OpenFailure = 3,    // never reaches the device list (dropped during the scan)
    AttachSuccess = 4,  // seen attached: the only state a controller is selected in
    AttachFailure = 5,  // opened, found detached before it was ever seen attached
    Detached = 6,       // was attached, went away; kept without handles until the next rescan
};

enum class einputdevice_api : std::int32_t {
    None = 0,
    GameController = 1,  // opened through SDL's game-controller interface (mapped buttons and axes)
    Joystick = 2,        // opened as a plain joystick (raw button and axis indices)
};

enum class ejoypad_kind : std::uint8_t {
    Unknown = 0,  // never assigned by the classification; the value of a default record
    BackBone = 1,
    PlayStation = 2,
    SteelSeries = 3,
    XBox = 4,
    XBoxClone = 5,  // anything whose name names no known brand
    Remote = 6,
};

// "Unknown" ... "Remote"; a value outside the enum gives "UnknownEnum".
std::string joypad_kind_to_string(ejoypad_kind kind);

struct sdl_inputdevice_info_t {
    std::int32_t device_index = 0;  // SDL's joystick device index at the time of the scan
    einputdevice_state state = einputdevice_state::None;
    einputdevice_api api = einputdevice_api::None;
    ejoypad_kind kind = ejoypad_kind::Unknown;
    std::string name;                              // as SDL reports it, empty when it reports none
    std::string name_normalized;                   // see normalize_device_name; never empty
    std::string open_error;                        // SDL's error text when opening failed
    std::string attach_error;                      // SDL's error text when the device was found detached
    SDL_GameController* gamecontroller = nullptr;  // null for a plain joystick or once closed
    SDL_Joystick* joystick = nullptr;              // null for a game controller or once closed
};

// The first eight devices need no allocation.
using inputdevice_list = boost::container::small_vector<sdl_inputdevice_info_t, 8>;

// Lower case, line feeds, carriage returns and tabs turned into blanks, runs of blanks shortened
// (three to one, then two to one, each in one left-to-right pass), trimmed; "" becomes "unknown".
std::string normalize_device_name(std::string_view name);
// The brand, by substring tests on a normalised name; never `Unknown`.
ejoypad_kind classify_joypad_kind(std::string_view name_normalized);
// 0 for the well-known pads (Backbone, DualShock, Xbox, PS4), 3 for remotes, 2 for the rest.
int device_sort_rank(std::string_view name_normalized);
// Sorts by rank, smallest first, then moves every device with a controller handle ahead of every
// device without one; both steps keep the relative order of equals.
void order_devices(inputdevice_list& devices);

// The frame's controller: the first attached device whose normalised name equals
// `preferred_normalized_name` (when that is not empty), else the first attached device, else null.
// The pointer borrows from `devices`.
sdl_inputdevice_info_t const* select_controller(inputdevice_list const& devices,
                                                std::string_view preferred_normalized_name);

class sdl_inputdevices_state {
public:
    sdl_inputdevices_state();
    // Logs "Killing sdl_inputdevices_state..."; closes nothing (SDL_Quit does).
    ~sdl_inputdevices_state();
    sdl_inputdevices_state(sdl_inputdevices_state const&) = delete;
    sdl_inputdevices_state& operator=(sdl_inputdevices_state const&) = delete;

    // Main thread. Closes every open device, reopens what SDL reports (controllers first), drops
    // duplicates seen both as controller and as joystick, orders the list, publishes it and runs
    // `check_attachment`. Handles change on every rescan.
    void update_devices();
    // Main thread, every frame. Moves OpenSuccess to AttachSuccess, and closes devices that went
    // away (AttachFailure or Detached; they stay listed). Allocates only when a state changed.
    void check_attachment();

    // Any thread. The list as of the last change; never modified once published.
    std::shared_ptr<inputdevice_list const> snapshot() const;

    // Main thread only: read by the frame callback to select the frame's controller; written only
    // by update_devices and check_attachment, which publish every change to the snapshot.
    inputdevice_list devices;

private:
    void publish_snapshot();

    // Guards only the pointer swap and copy: a reader always gets a complete list. A mutex rather
    // than std::atomic<std::shared_ptr>, whose libstdc++ 12 version is young and gains nothing here.
    mutable std::mutex snapshot_mutex_;
    std::shared_ptr<inputdevice_list const> snapshot_;
};

}  // namespace kestel
