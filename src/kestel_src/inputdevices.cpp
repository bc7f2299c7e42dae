/*
 * Scans SDL for input devices, holds the open handles and gives other threads a copied list to
 * read. A rescan closes what was open, turns SDL's device indices into records (open, normalise
 * the name, classify it), orders them and publishes the result. The attachment check that follows
 * promotes records to the attached state, which controller selection requires, or closes them.
 * Names must be normalised before the brand and rank tests, whose search words are in lower case.
 * The main-thread list owns the handles; a published list just carries their values.
 */
#include "kestel_src/inputdevices.h"

#include <SDL.h>

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "util_src/log.h"

namespace kestel {
namespace {

bool contains_any(std::string_view text, std::initializer_list<std::string_view> needles) {
    return std::any_of(needles.begin(), needles.end(),
                       [text](std::string_view n) { return text.find(n) != std::string_view::npos; });
}

// One left-to-right pass; the search resumes after each replaced occurrence, so a run of five
// blanks becomes three under "   " -> " ", not one.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    // Needs a non-empty `from`: the position moves on by its length after a hit, and with length
    // zero the loop would not end.
    for (std::size_t hit; (hit = text.find(from, pos)) != std::string_view::npos; pos = hit + from.size()) {
        out.append(text.substr(pos, hit - pos));
        out.append(to);
    }
    out.append(text.substr(pos));
    return out;
}

std::string sdl_error_text() {
    // SDL keeps the message in its own storage, which a later error overwrites, so the text is
    // copied out.
    char const* text = SDL_GetError();
    return text ? text : "";
}

bool is_open(sdl_inputdevice_info_t const& d) {
    return d.state == einputdevice_state::OpenSuccess || d.state == einputdevice_state::AttachSuccess;
}

void close_device(sdl_inputdevice_info_t& d) {
    // `api` picks the matching close call. Clearing both pointers afterwards makes a second close
    // do nothing.
    if (d.api == einputdevice_api::GameController && d.gamecontroller)
        SDL_GameControllerClose(d.gamecontroller);
    if (d.api == einputdevice_api::Joystick && d.joystick)
        SDL_JoystickClose(d.joystick);
    d.gamecontroller = nullptr;
    d.joystick = nullptr;
}

bool has_handle(sdl_inputdevice_info_t const& d) {
    return d.gamecontroller != nullptr || d.joystick != nullptr;
}

sdl_inputdevice_info_t open_and_describe(int device_index) {
    sdl_inputdevice_info_t d;
    bool const is_controller = SDL_IsGameController(device_index) == SDL_TRUE;
    // Drops any leftover message, so that the text read after a failed open belongs to this open.
    SDL_ClearError();
    d.api = is_controller ? einputdevice_api::GameController : einputdevice_api::Joystick;
    char const* name = nullptr;
    if (is_controller) {
        d.gamecontroller = SDL_GameControllerOpen(device_index);
        if (d.gamecontroller)
            name = SDL_GameControllerName(d.gamecontroller);
    } else {
        d.joystick = SDL_JoystickOpen(device_index);
        if (d.joystick)
            name = SDL_JoystickName(d.joystick);
    }
    if (has_handle(d)) {
        d.name = name ? name : "";
        d.state = einputdevice_state::OpenSuccess;
    } else {
        d.open_error = sdl_error_text();
        d.state = einputdevice_state::OpenFailure;
    }
    // Also runs after a failed open: the empty name becomes "unknown", which matches no brand and
    // is classed as XBoxClone.
    d.name_normalized = normalize_device_name(d.name);
    d.kind = classify_joypad_kind(d.name_normalized);
    d.device_index = device_index;
    return d;
}

}  // namespace

std::string joypad_kind_to_string(ejoypad_kind kind) {
    // There is no default case, so a compiler with switch warnings on can point out an enumerator
    // added without a text.
    switch (kind) {
        case ejoypad_kind::Unknown:
            return "Unknown";
        case ejoypad_kind::BackBone:
            return "BackBone";
        case ejoypad_kind::PlayStation:
            return "PlayStation";
        case ejoypad_kind::SteelSeries:
            return "SteelSeries";
        case ejoypad_kind::XBox:
            return "XBox";
        case ejoypad_kind::XBoxClone:
            return "XBoxClone";
        case ejoypad_kind::Remote:
            return "Remote";
    }
    return "UnknownEnum";
}

std::string normalize_device_name(std::string_view name) {
    std::string text(name);
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    // Four blanks end as one: the first three become one, and the two now left become one. Five
    // end as two.
    text = replace_all(text, "   ", " ");
    text = replace_all(text, "  ", " ");
    // ASCII only: device names are compared with the ASCII brand names below.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    text.erase(text.find_last_not_of(' ') + 1);  // npos + 1 == 0 clears an all-blank text
    text.erase(0, text.find_first_not_of(' '));
    return text.empty() ? std::string("unknown") : text;
}

// The order of the tests settles names that match several brands: "xbox remote" is XBox, because
// the remote test comes later.
ejoypad_kind classify_joypad_kind(std::string_view n) {
    if (contains_any(n, {"playstation", "ps4", "ps5", "dual shock", "dualshock"}))
        return ejoypad_kind::PlayStation;
    if (contains_any(n, {"xbox", "microsoft"}))
        return ejoypad_kind::XBox;
    if (contains_any(n, {"back bone", "backbone"}))
        return ejoypad_kind::BackBone;
    if (contains_any(n, {"steel series", "steelseries"}))
        return ejoypad_kind::SteelSeries;
    if (contains_any(n, {"remote"}))
        return ejoypad_kind::Remote;
    return ejoypad_kind::XBoxClone;
}

// Its word list is shorter than that of the classification: a "ps5" pad is PlayStation there but
// ranks 2 here. The well-known pads are tested first, so "xbox remote" ranks 0.
int device_sort_rank(std::string_view n) {
    if (contains_any(n, {"backbone", "back bone", "dualshock", "xbox", "ps4"}))
        return 0;
    if (contains_any(n, {"remote"}))
        return 3;
    return 2;
}

void order_devices(inputdevice_list& devices) {
    std::stable_sort(devices.begin(), devices.end(), [](auto const& a, auto const& b) {
        return device_sort_rank(a.name_normalized) < device_sort_rank(b.name_normalized);
    });
    // Partitioning after the sort lets the handle outweigh the rank: a remote opened as a
    // controller (rank 3) still comes before an Xbox pad opened as a plain joystick (rank 0).
    std::stable_partition(devices.begin(), devices.end(),
                          [](auto const& d) { return d.gamecontroller != nullptr; });
}

sdl_inputdevice_info_t const* select_controller(inputdevice_list const& devices,
                                                std::string_view preferred_normalized_name) {
    auto attached = [](sdl_inputdevice_info_t const& d) {
        return d.state == einputdevice_state::AttachSuccess;
    };
    // A preferred device that is listed but not attached is passed over, and the second loop then
    // takes the first attached one in list order, which is why the ordering matters.
    if (!preferred_normalized_name.empty()) {
        for (auto const& d : devices)
            if (attached(d) && d.name_normalized == preferred_normalized_name)
                return &d;
    }
    for (auto const& d : devices)
        if (attached(d))
            return &d;
    return nullptr;
}

// Starting with an empty list gives snapshot() a non-null pointer before the first scan.
sdl_inputdevices_state::sdl_inputdevices_state() : snapshot_(std::make_shared<inputdevice_list const>()) {}

sdl_inputdevices_state::~sdl_inputdevices_state() {
    LOG_I << "Killing sdl_inputdevices_state...";
}

std::shared_ptr<inputdevice_list const> sdl_inputdevices_state::snapshot() const {
    std::lock_guard lock(snapshot_mutex_);
    return snapshot_;
}

void sdl_inputdevices_state::publish_snapshot() {
    // The list is copied before the lock is taken, so readers are not held up by the copying.
    auto fresh = std::make_shared<inputdevice_list const>(devices);
    std::lock_guard lock(snapshot_mutex_);
    snapshot_ = std::move(fresh);
}

void sdl_inputdevices_state::update_devices() {
    SDL_GameControllerUpdate();
    SDL_JoystickUpdate();

    // The old handles are closed before anything is reopened. SDL counts the opens of a device, so
    // a handle left open here would keep its device open after the list had forgotten it.
    inputdevice_list previous = std::exchange(devices, {});
    for (auto& d : previous)
        if (is_open(d))
            close_device(d);

    SDL_GameControllerUpdate();
    SDL_JoystickUpdate();
    // SDL reports an error as a negative count; both loops below then run zero times and the list
    // ends up empty.
    int const count = SDL_NumJoysticks();

    // Controllers first: a pad that SDL also lists as a plain joystick is kept as the controller.
    inputdevice_list controllers;
    boost::container::small_vector<int, 8> controller_indices;
    for (int i = 0; i < count; ++i) {
        if (SDL_IsGameController(i) != SDL_TRUE)
            continue;
        // Noted before the open is tried, so a controller that fails to open is not taken up again
        // as a plain joystick below.
        controller_indices.push_back(i);
        auto d = open_and_describe(i);
        if (has_handle(d))
            controllers.push_back(std::move(d));
    }

    inputdevice_list joysticks;
    for (int i = 0; i < count; ++i) {
        if (SDL_IsGameController(i) == SDL_TRUE)
            continue;
        if (std::find(controller_indices.begin(), controller_indices.end(), i) != controller_indices.end())
            continue;
        auto d = open_and_describe(i);
        if (!has_handle(d))
            continue;
        // Compared with the controllers alone: two joysticks of the same name both stay, as do two
        // controllers.
        bool const duplicate = std::any_of(controllers.begin(), controllers.end(), [&](auto const& c) {
            return c.name_normalized == d.name_normalized;
        });
        // The phone's motion sensor shows up as a joystick; it is no game input.
        if (d.name_normalized == "ios accelerometer" || duplicate) {
            // The record is about to be discarded, and nothing else would close its handle.
            close_device(d);
            continue;
        }
        joysticks.push_back(std::move(d));
    }

    for (auto& d : joysticks)
        controllers.push_back(std::move(d));
    order_devices(controllers);
    devices = std::move(controllers);
    // These records are still in OpenSuccess, so selection finds none of them in this first list;
    // the check below publishes again once it has moved them on.
    publish_snapshot();

    check_attachment();
}

void sdl_inputdevices_state::check_attachment() {
    SDL_ClearError();
    bool changed = false;
    for (auto& d : devices) {
        if (!is_open(d))
            continue;
        bool const controller = d.api == einputdevice_api::GameController;
        bool const attached = controller ? SDL_GameControllerGetAttached(d.gamecontroller) == SDL_TRUE
                                         : SDL_JoystickGetAttached(d.joystick) == SDL_TRUE;
        if (attached) {
            // Compared before the state is overwritten: the first sighting counts as a change,
            // later frames do not.
            changed |= d.state != einputdevice_state::AttachSuccess;
            d.state = einputdevice_state::AttachSuccess;
            if (controller)
                SDL_GameControllerUpdate();
            else
                SDL_JoystickUpdate();
        } else {
            d.attach_error = sdl_error_text();
            // The old state decides the new one. Neither result counts as open, so later checks
            // skip this record and its cleared handles.
            d.state = d.state == einputdevice_state::AttachSuccess ? einputdevice_state::Detached
                                                                   : einputdevice_state::AttachFailure;
            close_device(d);
            changed = true;
        }
    }
    if (changed)
        publish_snapshot();
}

}  // namespace kestel
