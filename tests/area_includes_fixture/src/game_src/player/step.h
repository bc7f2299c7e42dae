#pragma once
#include "game_src/events/history.h"
#include "game_src/input/controls.h"
// Fault: a header of the second layer includes one of the third.
#include "game_src/session/state.h"
