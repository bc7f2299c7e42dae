#pragma once
// The general handler "snowslide": keeps the session's snow-slide record while a slide reported during a
// challenge lasts. It draws nothing; others read the record.
//
// For now it only holds its place in the update order: it loads, updates and draws nothing.

#include "game_src/general_handlers/general_handler.h"

namespace game {

struct snow_slide_renderdata_t {};

class Handler_SnowSlide final : public GeneralHandler<snow_slide_renderdata_t> {
public:
    Handler_SnowSlide();
};

}  // namespace game
