#pragma once
// The only code that looks inside the boost::any slots the game keeps for records of a type the
// slot's owner chooses: each general handler's and item renderer's render data in a frame info, and
// each menu page's state and render data in the menu handler. The typed bases
// (general_handlers/general_handler.h, renderers/game_item_renderer.h, gamemenu/menu_page.h) use it
// in their member definitions, so that a handler, renderer or page sees only its own types.
//
// Brings Boost's any: included only by the bases' detail headers, never by a widely included one.

#include <boost/any.hpp>

namespace game {

// The T in `slot`, or null when the slot is empty or holds another type.
template <typename T>
T* SlotRecordIf(boost::any& slot) {
    return boost::any_cast<T>(&slot);
}
template <typename T>
T const* SlotRecordIf(boost::any const& slot) {
    return boost::any_cast<T>(&slot);
}

// The T in `slot`. A slot that is empty or holds another type (a pooled frame info keeps the slots
// of the renderers that filled it before) first gets a default T.
template <typename T>
T& SlotRecord(boost::any& slot) {
    if (T* record = SlotRecordIf<T>(slot))
        return *record;
    slot = T{};
    return *SlotRecordIf<T>(slot);
}

}  // namespace game
