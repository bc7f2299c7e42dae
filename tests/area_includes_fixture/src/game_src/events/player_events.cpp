// A .cpp file is a rule: it may read the records of any layer, and the saves above them.
#include "game_src/events/event_handler.h"
#include "game_src/saves/saves.h"
#include "game_src/session/state.h"
