/*
 * Keeps a table of named recipes and runs one on request. The table is built once, on first use,
 * when the families register through add or add_sound. Nothing is synthesised until render_effect
 * calls a recipe, and each call renders afresh.
 */
#include "audio/effects.h"

#include <stdexcept>

namespace audio_synth {

void effect_table_t::add(std::string name, float peak, bool loop, std::function<mono()> make) {
    add_sound(std::move(name), loop, [peak, loop, make = std::move(make)] {
        sound_t s{.channels = 1, .samples = make()};
        normalise(s.samples, peak);
        // Loops skip the fade, which would leave a dip at their seam.
        if (!loop) fade_out(s.samples, 1, frames_of(0.004));
        return s;
    });
}

void effect_table_t::add_sound(std::string name, bool loop, std::function<sound_t()> make) {
    // emplace keeps an existing entry and reports false, so a repeated name throws instead of
    // replacing the first recipe.
    if (!entries_.emplace(std::move(name), entry_t{.loop = loop, .make = std::move(make)}).second) {
        throw std::logic_error("an effect is defined twice");
    }
}

effect_table_t const& effect_table() {
    static effect_table_t const table = [] {
        effect_table_t t;
        add_demo_effects(t);
        add_ambience_effects(t);
        add_ride_effects(t);
        add_world_effects(t);
        add_game_effects(t);
        return t;
    }();
    return table;
}

sound_t render_effect(std::string_view name) {
    auto const it = effect_table().entries().find(name);
    if (it == effect_table().entries().end()) throw std::invalid_argument("no recipe for the effect " + std::string(name));
    sound_t s = it->second.make();
    s.name = std::string(name);
    return s;
}

}  // namespace audio_synth
