#pragma once
#include "game_src/events/event_handler.h"
#include "game_src/player/step.h"
// Fault: the saves are in no layer, above them all.
#include "game_src/saves/saves.h"
