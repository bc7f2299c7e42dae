#pragma once
// The scene library is below every layer.
#include "game_src/scene/proxy.h"
#include "game_src/events/history.h"
// Fault: a header of the first layer includes one of the third.
#include "game_src/session/state.h"
