#pragma once
// The game's sound effects by name. Loops (the names the game keeps running: "loop_*", wind, bird
// beds, engines, bells, fire, crossing) repeat without a seam; one-shots end in silence.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "audio/dsp.h"

namespace audio_synth {

// The recipes, by name; every family of effects adds its own.
class effect_table_t {
public:
    // A mono effect scaled so its loudest sample is `peak`; one-shots get a short fade at the end.
    void add(std::string name, float peak, bool loop, std::function<mono()> make);
    // An effect that sets its own channels and level.
    void add_sound(std::string name, bool loop, std::function<sound_t()> make);

    struct entry_t {
        bool loop = false;
        std::function<sound_t()> make;
    };
    std::map<std::string, entry_t, std::less<>> const& entries() const { return entries_; }

private:
    std::map<std::string, entry_t, std::less<>> entries_;
};

effect_table_t const& effect_table();

// The effect `name`, with its name set. Throws std::invalid_argument for an unknown name.
sound_t render_effect(std::string_view name);

// The families (effects_*.cpp).
void add_demo_effects(effect_table_t& table);
void add_ambience_effects(effect_table_t& table);
void add_ride_effects(effect_table_t& table);
void add_world_effects(effect_table_t& table);
void add_game_effects(effect_table_t& table);

}  // namespace audio_synth
