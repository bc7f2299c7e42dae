#pragma once
// The saves and the handlers are in no layer: their headers include what they need.
#include "game_src/handlers/trick_record.h"
#include "game_src/session/state.h"
