/*
 * Connects the handler's type-erased page calls to a page's typed LoadGL, Update, CreateRenderData
 * and Render, by taking the State and RenderData records out of their boost::any slots. Loading
 * has to come first: update and render-data building assert that the state record is there, while
 * rendering skips a slot that lacks its record.
 */
#pragma once
// The members of MenuPage<State, RenderData> (menu_page.h). Only a page's own .cpp includes this,
// to instantiate the base for its types.

#include "game_src/frame/any_slot.h"
#include "game_src/gamemenu/menu_page.h"
#include "util_src/exception.h"

namespace game::ns_gamemenu {

template <typename State, typename RenderData>
void MenuPage<State, RenderData>::doLoadGL(IGeneralHandler_LoadParams& params, boost::any& state) {
    // The slot is still empty on the first load, so the record comes from SlotRecord; the later
    // calls use SlotRecordIf, whose result can be null.
    LoadGL(params, SlotRecord<State>(state));
}

template <typename State, typename RenderData>
void MenuPage<State, RenderData>::doUpdate(SessionInfo const& info, SessionMutator& mutator,
                                           kestel::input_state const& input, boost::any& state,
                                           inputhandled_t& handled) const {
    State* const s = SlotRecordIf<State>(state);
    KESTEL_ASSERT_MSG(s != nullptr, "menu page " << name_ << " updated before its GL load");
    Update(info, mutator, input, *s, handled);
}

template <typename State, typename RenderData>
void MenuPage<State, RenderData>::doCreateRenderData(SessionInfo const& info, FrameInfoMutator& frame,
                                                     boost::any const& state, boost::any& renderdata) const {
    State const* const s = SlotRecordIf<State>(state);
    KESTEL_ASSERT_MSG(s != nullptr, "menu page " << name_ << " drawn before its GL load");
    CreateRenderData(info, frame, *s, SlotRecord<RenderData>(renderdata));
}

template <typename State, typename RenderData>
void MenuPage<State, RenderData>::doRender(FrameInfo const& frame, boost::any const& renderdata) const {
    if (RenderData const* const data = SlotRecordIf<RenderData>(renderdata))
        Render(frame, *data);
}

template <typename State, typename RenderData>
boost::any MenuPage<State, RenderData>::doConstructRenderData() const {
    // Even a page with an empty RenderData type gets a non-empty slot this way, which the handler
    // asserts before it builds render data.
    return boost::any(RenderData{});
}

}  // namespace game::ns_gamemenu
