#include "game_src/handlers/trick_record.h"
#include "game_src/saves/saves.h"
#include "low_src/low.h"
