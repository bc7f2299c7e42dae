#pragma once
// The general handler "firebase_handler": composes analytics event names from the frame's gameplay events;
// nothing delivers them on this platform.
//
// For now it only holds its place in the update order: it loads, updates and draws nothing.

#include "game_src/general_handlers/general_handler.h"

namespace game {

struct firebase_renderdata_t {};

class FirebaseEventHandler final : public GeneralHandler<firebase_renderdata_t> {
public:
    FirebaseEventHandler();
};

}  // namespace game
