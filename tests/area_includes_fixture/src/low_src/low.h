#pragma once
// Fault: an area includes one above it.
#include "game_src/session/state.h"
