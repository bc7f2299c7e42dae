#pragma once
// How much snow a material shows: the pair uploaded as the vec2 `uSnowyMaterial`. (10, 0) is the
// pair of no snow. Read from season definitions as two blank-separated numbers.
//
// It lives here, below the game, because the property-map getters of the definition texts parse it.

namespace misc {

struct SnowyMaterial {
    float first_ = 10.0f;
    // The snow amount handed to snowy trees.
    float amount_ = 0.0f;
    friend bool operator==(SnowyMaterial const&, SnowyMaterial const&) = default;
};

}  // namespace misc
